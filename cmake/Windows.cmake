# The Windows build, cross-compiled with mingw-w64 (cmake/MingwToolchain.cmake,
# scripts/build-windows.sh): static libraries and runtime, so that the plug-ins and the programs
# import only Windows' own DLLs, and the version resource of each.

# JUCE's image loaders need libjpeg and libpng: Debian's JUCE leaves its own copies out.
pkg_check_modules (KestrovaImageCodecs REQUIRED IMPORTED_TARGET libjpeg libpng zlib)
target_link_libraries (Kestrova PUBLIC PkgConfig::KestrovaImageCodecs)
target_include_directories (Kestrova BEFORE PRIVATE "${CMAKE_CURRENT_LIST_DIR}/mingw-include")

# libFLAC's headers declare DLL imports unless told that the library is static.
target_compile_definitions (Kestrova PUBLIC FLAC__NO_DLL)

# PUBLIC, so that the options reach the links of the module, the programs and the tests.
target_link_options (Kestrova PUBLIC -static -static-libgcc -static-libstdc++)

# The version resource (company, product, file description and version) of a module or program.
function (kestrova_add_version_resource target description)
    get_target_property (KESTROVA_RESOURCE_COMPANY Kestrova JUCE_COMPANY_NAME)
    get_target_property (KESTROVA_RESOURCE_PRODUCT Kestrova JUCE_PRODUCT_NAME)
    get_target_property (type ${target} TYPE)
    set (KESTROVA_RESOURCE_DESCRIPTION "${description}")
    set (KESTROVA_RESOURCE_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")

    if (type STREQUAL "EXECUTABLE")
        set (KESTROVA_RESOURCE_TYPE VFT_APP)
        set (KESTROVA_RESOURCE_FILE "${target}.exe")
    else()
        set (KESTROVA_RESOURCE_TYPE VFT_DLL)
        get_target_property (suffix ${target} SUFFIX)
        set (KESTROVA_RESOURCE_FILE "${KESTROVA_RESOURCE_PRODUCT}${suffix}")
    endif()

    set (resource "${CMAKE_CURRENT_BINARY_DIR}/version_resources/${target}.rc")
    configure_file ("${CMAKE_CURRENT_LIST_DIR}/VersionResource.rc.in" "${resource}" @ONLY)
    target_sources (${target} PRIVATE "${resource}")
endfunction()

kestrova_add_version_resource (Kestrova_VST3 "Kestrova")
kestrova_add_version_resource (Kestrova_CLAP "Kestrova")

if (TARGET kestrova-app)
    kestrova_add_version_resource (kestrova-render "Kestrova session renderer")
    kestrova_add_version_resource (kestrova-app "Kestrova")

    # A window program: no console opens with it (it prints into the one it is started from).
    set_target_properties (kestrova-app PROPERTIES WIN32_EXECUTABLE TRUE)
endif()
