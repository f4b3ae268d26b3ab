# Native Linux builds take Debian's build flags (dpkg-buildflags, with the options that
# debian/buildflags.mk gives), as the package build does through debhelper, and in the same way:
# as the CFLAGS, CXXFLAGS and LDFLAGS that CMake starts from, with CPPFLAGS added to the first two.
# Included before project (), which reads them. Flags the caller gives in the environment win, as
# they do for dh; sanitizer, fuzzer and cross builds keep their own.
find_program (KESTROVA_DPKG_BUILDFLAGS dpkg-buildflags)

if (CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" AND KESTROVA_DPKG_BUILDFLAGS AND NOT CMAKE_TOOLCHAIN_FILE
    AND NOT KESTROVA_SANITIZE AND NOT KESTROVA_BUILD_FUZZER AND NOT DEFINED ENV{CXXFLAGS})
    file (STRINGS "${CMAKE_CURRENT_LIST_DIR}/../debian/buildflags.mk" options REGEX "^export [A-Z_]+ = ")

    foreach (option IN LISTS options)
        string (REGEX REPLACE "^export ([A-Z_]+) = (.*)$" "\\1" name "${option}")
        string (REGEX REPLACE "^export ([A-Z_]+) = (.*)$" "\\2" value "${option}")
        set (ENV{${name}} "${value}")
    endforeach()

    foreach (flags CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
        execute_process (COMMAND "${KESTROVA_DPKG_BUILDFLAGS}" --get ${flags} OUTPUT_VARIABLE ${flags}
                         OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()

    set (ENV{CFLAGS} "${CFLAGS} ${CPPFLAGS}")
    set (ENV{CXXFLAGS} "${CXXFLAGS} ${CPPFLAGS}")
    set (ENV{LDFLAGS} "${LDFLAGS}")
    message (STATUS "Debian's build flags: ${CXXFLAGS} ${CPPFLAGS}; linker: ${LDFLAGS}")
endif()
