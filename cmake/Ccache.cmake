# Rebuilding JUCE dominates build times; reuse earlier compiles when ccache is present.
find_program (KESTROVA_CCACHE ccache)

if (KESTROVA_CCACHE)
    set (CMAKE_C_COMPILER_LAUNCHER "${KESTROVA_CCACHE}")
    set (CMAKE_CXX_COMPILER_LAUNCHER "${KESTROVA_CCACHE}")
endif()
