# The LV2 bundle. Its URI is given once, as juce_add_plugin's LV2URI.
#
# Debian's JUCE defines JucePlugin_LV2URI as the plug-in's name when it is not yet defined, and
# its LV2 client reads that before the generated JuceLV2Defines.h: the Turtle files would then
# name the plug-in <Kestrova>, a URI relative to wherever the bundle is installed. Defining it on
# the LV2 target first puts the permanent URI into the bundle.
get_target_property (KESTROVA_LV2_URI Kestrova JUCE_LV2URI)
target_compile_definitions (Kestrova_LV2 PRIVATE JucePlugin_LV2URI="${KESTROVA_LV2_URI}")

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

# The licence that the bundle's Turtle declares.
set (KESTROVA_LICENSE_URI "https://spdx.org/licenses/GPL-3.0-or-later")

# After JUCE's helper has written the Turtle files (a build step added before this one), each awk
# script rewrites one of them in place.
find_program (KESTROVA_AWK NAMES awk mawk gawk REQUIRED)
get_target_property (kestrova_lv2_bundle Kestrova_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

function (kestrova_rewrite_ttl file script)
    set (ttl "${kestrova_lv2_bundle}/${file}")
    add_custom_command (TARGET Kestrova_LV2 POST_BUILD
        COMMAND "${KESTROVA_AWK}" -v "out=${ttl}.new" ${ARGN}
                -f "${CMAKE_CURRENT_SOURCE_DIR}/cmake/${script}" "${ttl}"
        COMMAND "${CMAKE_COMMAND}" -E rename "${ttl}.new" "${ttl}"
        VERBATIM)
endfunction()

kestrova_rewrite_ttl (dsp.ttl Lv2ScalePoints.awk)
kestrova_rewrite_ttl (dsp.ttl Lv2Release.awk
    -v "minor=${KESTROVA_LV2_MINOR_VERSION}" -v "micro=${KESTROVA_LV2_MICRO_VERSION}"
    -v "license=${KESTROVA_LICENSE_URI}")
kestrova_rewrite_ttl (ui.ttl Lv2Ui.awk)
kestrova_rewrite_ttl (manifest.ttl Lv2Presets.awk -v "uri=${KESTROVA_LV2_URI}")
