# Rebuilding JUCE dominates build times; reuse earlier compiles when ccache is present.
find_program (KESTROVA_CCACHE ccache)

if (KESTROVA_CCACHE)
    set (CMAKE_C_COMPILER_LAUNCHER "${KESTROVA_CCACHE}")
    set (CMAKE_CXX_COMPILER_LAUNCHER "${KESTROVA_CCACHE}")
endif()

# Debug information names the folders it was built in, and ccache then keeps a clone's objects to
# that clone. Written relative to the source and build folders, a RelWithDebInfo or sanitizer
# build in another clone reuses them (scripts/test.sh also sets CCACHE_NOHASHDIR).
add_compile_options ("-fdebug-prefix-map=${CMAKE_SOURCE_DIR}=." "-fdebug-prefix-map=${CMAKE_BINARY_DIR}=build")
