# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (its POSIX-threads variant, which has
# std::thread and std::mutex). KESTROVA_WINDOWS_LIBRARIES is the folder of the static Windows
# libraries that scripts/build-windows.sh builds from Debian's sources.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (KESTROVA_MINGW_TRIPLET x86_64-w64-mingw32)
set (CMAKE_C_COMPILER ${KESTROVA_MINGW_TRIPLET}-gcc-posix)
set (CMAKE_CXX_COMPILER ${KESTROVA_MINGW_TRIPLET}-g++-posix)
set (CMAKE_RC_COMPILER ${KESTROVA_MINGW_TRIPLET}-windres)

# Try-compiles read the toolchain file again in a project of their own.
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTROVA_WINDOWS_LIBRARIES)

# Libraries and headers come from the toolchain and the built libraries only; programs (and
# JUCE's CMake package with its build tools) from the build machine.
set (CMAKE_FIND_ROOT_PATH "/usr/${KESTROVA_MINGW_TRIPLET}" ${KESTROVA_WINDOWS_LIBRARIES})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Debian's JUCE package is in the build machine's multiarch folder, unknown to the target.
list (APPEND CMAKE_PREFIX_PATH "/usr/lib/x86_64-linux-gnu/cmake")

# Without this pkg-config silently answers with the build machine's libraries.
set (ENV{PKG_CONFIG_LIBDIR} "${KESTROVA_WINDOWS_LIBRARIES}/lib/pkgconfig:/usr/${KESTROVA_MINGW_TRIPLET}/lib/pkgconfig")

# The tests' programs run under Wine.
set (CMAKE_CROSSCOMPILING_EMULATOR wine)
