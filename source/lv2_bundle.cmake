# The LV2 bundle. Its URI and version are the product's (cmake/Product.cmake).
#
# Debian's JUCE defines JucePlugin_LV2URI as the plug-in's name when it is not yet defined, and
# its LV2 client reads that before the generated JuceLV2Defines.h: the Turtle files would then
# name the plug-in <Kestrova>, a URI relative to wherever the bundle is installed. Defining it on
# the LV2 target first puts the permanent URI into the bundle.
target_compile_definitions (Kestrova_LV2 PRIVATE JucePlugin_LV2URI="${KESTROVA_LV2_URI}")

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
                -f "${CMAKE_CURRENT_SOURCE_DIR}/${script}" "${ttl}"
        COMMAND "${CMAKE_COMMAND}" -E rename "${ttl}.new" "${ttl}"
        VERBATIM)
endfunction()

kestrova_rewrite_ttl (dsp.ttl lv2_scale_points.awk)
kestrova_rewrite_ttl (dsp.ttl lv2_release.awk
    -v "minor=${KESTROVA_LV2_MINOR_VERSION}" -v "micro=${KESTROVA_LV2_MICRO_VERSION}"
    -v "license=${KESTROVA_LICENSE_URI}")
kestrova_rewrite_ttl (ui.ttl lv2_ui.awk)
kestrova_rewrite_ttl (manifest.ttl lv2_presets.awk -v "uri=${KESTROVA_LV2_URI}")
