# The LV2 bundle. Its URI is given once, as juce_add_plugin's LV2URI.
#
# Debian's JUCE defines JucePlugin_LV2URI as the plug-in's name when it is not yet defined, and
# its LV2 client reads that before the generated JuceLV2Defines.h: the Turtle files would then
# name the plug-in <Kestrova>, a URI relative to wherever the bundle is installed. Defining it on
# the LV2 target first puts the permanent URI into the bundle.
get_target_property (KESTROVA_LV2_URI Kestrova JUCE_LV2URI)
target_compile_definitions (Kestrova_LV2 PRIVATE JucePlugin_LV2URI="${KESTROVA_LV2_URI}")

# After JUCE's helper has written the Turtle files (a build step added before this one).
find_program (KESTROVA_AWK NAMES awk mawk gawk REQUIRED)
get_target_property (kestrova_lv2_bundle Kestrova_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
add_custom_command (TARGET Kestrova_LV2 POST_BUILD
    COMMAND "${KESTROVA_AWK}" -v "out=${kestrova_lv2_bundle}/dsp.ttl.plain"
            -f "${CMAKE_CURRENT_SOURCE_DIR}/cmake/Lv2ScalePoints.awk" "${kestrova_lv2_bundle}/dsp.ttl"
    COMMAND "${CMAKE_COMMAND}" -E rename "${kestrova_lv2_bundle}/dsp.ttl.plain" "${kestrova_lv2_bundle}/dsp.ttl"
    VERBATIM)
