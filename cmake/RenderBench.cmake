# The renderer's benchmark: CPU time of a one-hour gliding session rendered to a 24-bit WAV
# file through the built module. Run build/<dir>/kestrova_render_bench by hand.
add_executable (kestrova_render_bench bench/render_bench.cpp)
target_compile_definitions (kestrova_render_bench PRIVATE
    KESTROVA_VST3_PATH="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_render_bench PRIVATE KestrovaRender KestrovaWarnings)
add_dependencies (kestrova_render_bench Kestrova_VST3)
