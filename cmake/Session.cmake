# The noise bed's facts (noise_and_fades/noise_facts.h): its colours and level range as plain
# data, read by the session model as by the noise bed.
add_library (KestrovaNoiseFacts INTERFACE)
target_include_directories (KestrovaNoiseFacts INTERFACE noise_and_fades)

# The session model (session/): parsing and timing of session files, in plain C++ so that the
# renderer and the stand-alone app both link it without a JUCE configuration of their own.
add_library (KestrovaSession STATIC session/session.cpp session/session_writer.cpp)
target_include_directories (KestrovaSession PUBLIC session)
target_link_libraries (KestrovaSession PUBLIC KestrovaFacts KestrovaNoiseFacts PRIVATE KestrovaWarnings)

# The session driver (session_driver/): a session's values become the parameters of a hosted
# module or of the processor in this process; the renderer and the app both play sessions with it.
add_library (KestrovaSessionDriver STATIC session_driver/session_driver.cpp)
target_include_directories (KestrovaSessionDriver PUBLIC session_driver)
target_link_libraries (KestrovaSessionDriver PUBLIC KestrovaSession KestrovaHosting PRIVATE KestrovaWarnings)

# The noise bed and the fades (noise_and_fades/), mixed around the plug-in's output by the
# renderer and the app alike.
add_library (KestrovaNoiseAndFades STATIC noise_and_fades/noise_bed.cpp noise_and_fades/noise_player.cpp noise_and_fades/fades.cpp)
target_include_directories (KestrovaNoiseAndFades PUBLIC noise_and_fades)
target_link_libraries (KestrovaNoiseAndFades PUBLIC KestrovaShared KestrovaNoiseFacts PRIVATE KestrovaWarnings)

# Durable files (durable_file/): written files synced to the disk and renamed into place, by the
# renderer's output and the app's settings alike.
add_library (KestrovaDurableFile STATIC durable_file/durable_file.cpp)
target_include_directories (KestrovaDurableFile PUBLIC durable_file)
target_link_libraries (KestrovaDurableFile PUBLIC KestrovaShared PRIVATE KestrovaWarnings)

# The integrated loudness (loudness/) of what the renderer writes, in plain C++.
add_library (KestrovaLoudness STATIC loudness/integrated_loudness.cpp)
target_include_directories (KestrovaLoudness PUBLIC loudness)
target_link_libraries (KestrovaLoudness PRIVATE KestrovaWarnings)

# The renderer's parts (render/): the render loop through the hosted plug-in, the mix, the
# output formats, the plot and the command line; tools/kestrova-render's main only calls it.
add_library (KestrovaRender STATIC
    render/chunk_worker.cpp
    render/file_output.cpp
    render/mix.cpp
    render/output_format.cpp
    render/plot.cpp
    render/render_command.cpp
    render/render_options.cpp
    render/session_render.cpp
    render/tags.cpp)
target_include_directories (KestrovaRender PUBLIC render)
target_link_libraries (KestrovaRender
    PUBLIC KestrovaSession KestrovaSessionDriver KestrovaNoiseAndFades KestrovaHosting KestrovaLoudness
    PRIVATE KestrovaDurableFile KestrovaLocations KestrovaWarnings)

# The conversion of samples to integers for the file has a clip in its loop: without trapping
# maths (which changes no result, only what may raise a floating-point exception) the compiler
# vectorises it.
set_property (SOURCE render/file_output.cpp APPEND PROPERTY COMPILE_OPTIONS -fno-trapping-math)

# JUCE's FLAC reader left-shifts negative samples (defined behaviour from C++20 on). The
# renderer and its tests read FLAC files, so sanitizer builds leave that check out of the one
# JUCE file that holds the reader.
if (KESTROVA_SANITIZE MATCHES "undefined")
    set_property (SOURCE "${JUCE_MODULES_DIR}/juce_audio_formats/juce_audio_formats.cpp"
        APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=shift-base)
endif()
