# The renderer's benchmark: CPU time of a one-hour gliding session rendered to a 24-bit WAV
# file through the built module. Run build/<dir>/kestrova_render_bench by hand.
add_executable (kestrova_render_bench bench/render_bench.cpp)
target_compile_definitions (kestrova_render_bench PRIVATE
    KESTROVA_VST3_PATH="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_render_bench PRIVATE KestrovaRender KestrovaWarnings)
add_dependencies (kestrova_render_bench Kestrova_VST3)

# The renderer's MP3 and Opus files beside lame and opusenc encoding a WAV file of the same
# render: run build/<dir>/kestrova_encode_bench by hand (an hour of audio by default).
add_executable (kestrova_encode_bench bench/encode_bench.cpp)
target_compile_definitions (kestrova_encode_bench PRIVATE
    KESTROVA_VST3_PATH="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_encode_bench PRIVATE KestrovaRender KestrovaWarnings)
add_dependencies (kestrova_encode_bench Kestrova_VST3)
