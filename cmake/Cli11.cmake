# CLI11 (Debian's libcli11-dev) is header-only. A cross build must not see the build machine's
# /usr/include, so it gets the CLI folder alone, through a link in the build folder.
if (TARGET KestrovaCli11)
    return()
endif()

add_library (KestrovaCli11 INTERFACE)

if (CMAKE_CROSSCOMPILING)
    find_path (KESTROVA_CLI11_HEADERS CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set (headers "${CMAKE_BINARY_DIR}/cli11-include")
    file (MAKE_DIRECTORY "${headers}")
    file (CREATE_LINK "${KESTROVA_CLI11_HEADERS}/CLI" "${headers}/CLI" SYMBOLIC)
    target_include_directories (KestrovaCli11 SYSTEM INTERFACE "${headers}")
else()
    find_package (CLI11 2.1 REQUIRED CONFIG)
    target_link_libraries (KestrovaCli11 INTERFACE CLI11::CLI11)
endif()
