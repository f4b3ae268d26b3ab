# Where the programs find the plug-in module and the sessions (locations/): the user's folders,
# then these folders under the prefix they are installed in (cmake/Install.cmake puts the files
# there). A program run from this build folder also finds the build's own module and the source
# tree's sessions.
# A Windows program is unpacked as one folder: the programs, Kestrova.vst3 and sessions\.
include (GNUInstallDirs)

if (WIN32)
    set (KESTROVA_INSTALLED_MODULES .)
    set (KESTROVA_INSTALLED_SESSIONS sessions)
    set (KESTROVA_INSTALL_SESSIONS_FOLDER "")
else()
    set (KESTROVA_INSTALLED_MODULES lib/vst3)
    set (KESTROVA_INSTALLED_SESSIONS share/kestrova/sessions)
    set (KESTROVA_INSTALL_SESSIONS_FOLDER "${CMAKE_INSTALL_FULL_DATADIR}/kestrova/sessions")
endif()

add_library (KestrovaLocations STATIC locations/locations.cpp)
target_include_directories (KestrovaLocations PUBLIC locations)
target_link_libraries (KestrovaLocations PUBLIC KestrovaShared PRIVATE KestrovaWarnings)
target_compile_definitions (KestrovaLocations PRIVATE
    KESTROVA_INSTALLED_MODULES="${KESTROVA_INSTALLED_MODULES}"
    KESTROVA_INSTALLED_SESSIONS="${KESTROVA_INSTALLED_SESSIONS}"
    KESTROVA_INSTALL_SESSIONS_FOLDER="${KESTROVA_INSTALL_SESSIONS_FOLDER}"
    KESTROVA_BUILD_FOLDER="${CMAKE_BINARY_DIR}"
    KESTROVA_SOURCE_SESSIONS="${CMAKE_SOURCE_DIR}/sessions"
    KESTROVA_BUILT_MODULE="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
