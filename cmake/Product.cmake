# The product's facts, each given once. Its name and version are the project's (CMakeLists.txt).

# The maker, as hosts show it beside the plug-in's name.
set (KESTROVA_COMPANY Halvren)

# The release's date, in the changelog and the AppStream metainfo too (tests/release checks them).
set (KESTROVA_RELEASE_DATE 2026-12-17)

# The LV2 URI. Once released, it never changes: hosts store it in every saved session.
set (KESTROVA_LV2_URI "https://halvren.com/plugins/kestrova")

# The LV2 version of a release. LV2 reads minor version 0, or an odd minor or micro version, as a
# development build that hosts should not show, and JUCE writes the product version's last two
# numbers (0 and 0 for 1.0.0). The product version MAJOR.MINOR.PATCH maps to
#
#   lv2:minorVersion = 2 * (100 * MAJOR + MINOR)     1.0.0 -> 200, 1.1.0 -> 202, 2.0.0 -> 400
#   lv2:microVersion = 2 * PATCH                      1.0.3 -> 6
#
# which is even, never 0 for the minor, and grows with every later release while MINOR < 100.
if (PROJECT_VERSION_MINOR GREATER_EQUAL 100)
    message (FATAL_ERROR "The LV2 version mapping needs a minor version below 100, not ${PROJECT_VERSION}")
endif()

math (EXPR KESTROVA_LV2_MINOR_VERSION "2 * (100 * ${PROJECT_VERSION_MAJOR} + ${PROJECT_VERSION_MINOR})")
math (EXPR KESTROVA_LV2_MICRO_VERSION "2 * ${PROJECT_VERSION_PATCH}")

# Where a build puts the plug-in's bundles (JUCE chooses; these read its choice).
set (KESTROVA_VST3_BUNDLE "$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set (KESTROVA_LV2_BUNDLE "$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set (KESTROVA_CLAP_FILE "$<TARGET_GENEX_EVAL:Kestrova_CLAP,$<TARGET_PROPERTY:Kestrova_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>>")

# The CLAP id. Once released, it never changes: hosts store it in every saved project.
set (KESTROVA_CLAP_ID com.halvren.kestrova)

# Where an installation puts the module and the sessions, under its prefix (packaging/ installs
# them there; locations/ looks there). A Windows program is unpacked as one folder: the
# programs, Kestrova.vst3 and sessions\.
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

# <build>/artefacts.sh, for the scripts: the version and where this build put each artefact, as
# shell variables (KESTROVA_VERSION, KESTROVA_VST3, and KESTROVA_LV2, KESTROVA_CLAP,
# KESTROVA_RENDER and KESTROVA_APP where the build makes them). Called once every target is
# defined.
function (kestrova_write_artefacts_file)
    set (lines "KESTROVA_NAME='${PROJECT_NAME}'" "KESTROVA_VERSION='${PROJECT_VERSION}'" "KESTROVA_VST3='${KESTROVA_VST3_BUNDLE}'")

    if (TARGET Kestrova_LV2)
        list (APPEND lines "KESTROVA_LV2='${KESTROVA_LV2_BUNDLE}'")
    endif()

    if (TARGET Kestrova_CLAP)
        list (APPEND lines "KESTROVA_CLAP='${KESTROVA_CLAP_FILE}'")
    endif()

    if (TARGET kestrova-render)
        list (APPEND lines "KESTROVA_RENDER='$<TARGET_FILE:kestrova-render>'")
    endif()

    if (TARGET kestrova-app)
        list (APPEND lines "KESTROVA_APP='$<TARGET_FILE:kestrova-app>'")
    endif()

    list (JOIN lines "\n" content)
    file (GENERATE OUTPUT "${CMAKE_BINARY_DIR}/artefacts.sh" CONTENT "${content}\n")
endfunction()
