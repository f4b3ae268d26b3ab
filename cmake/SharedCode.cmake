# The plug-in's shared-code library (the target "Kestrova") holds the product's sources and one
# compiled copy of JUCE. The VST3 module, the tests and the tools all link it.

# Debian's JUCE builds its FLAC and Vorbis codecs on the system's libraries without linking them.
find_package (PkgConfig REQUIRED)
pkg_check_modules (KestrovaCodecs REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)

target_compile_definitions (Kestrova
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        # The renderer writes FLAC and Ogg Vorbis and reads background music in either.
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        # The stand-alone app plays through JACK or ALSA.
        JUCE_JACK=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The MIDI input is only discarded; emulating controllers would add thousands of parameters.
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        # The tools and the host-level tests load the built module through JUCE's VST3 hosting,
        # and pump the message loop while they wait for windows and asynchronous updates.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_MODAL_LOOPS_PERMITTED=1)

target_link_libraries (Kestrova
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::KestrovaCodecs)

# JUCE's own sources compile into this target too; the warnings apply to the product's files only.
get_target_property (kestrova_own_sources Kestrova SOURCES)
set_source_files_properties (${kestrova_own_sources} PROPERTIES COMPILE_OPTIONS "${KESTROVA_WARNING_FLAGS}")

# The sine kernel is written to be auto-vectorised, with its multiply-adds fused only where the
# code asks for it, so every build of a path computes the same samples. GCC vectorises a loop of
# unknown length only with the dynamic cost model, which -O2 does not use.
if (CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_property (SOURCE source/sine_kernel.cpp APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
endif()

if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property (SOURCE source/sine_kernel.cpp APPEND PROPERTY COMPILE_OPTIONS -ftree-vectorize -fvect-cost-model=dynamic)
endif()

# JUCE's headers are not held to the product's warning flags.
target_include_directories (Kestrova SYSTEM PRIVATE "${JUCE_MODULES_DIR}")

# Everything that links the shared code compiles against the same JUCE configuration.
add_library (KestrovaShared INTERFACE)
target_link_libraries (KestrovaShared INTERFACE Kestrova KestrovaFacts)
target_compile_definitions (KestrovaShared INTERFACE $<TARGET_PROPERTY:Kestrova,COMPILE_DEFINITIONS>)
target_include_directories (KestrovaShared INTERFACE
    $<TARGET_PROPERTY:Kestrova,INCLUDE_DIRECTORIES>
    "${CMAKE_CURRENT_SOURCE_DIR}/source")
target_include_directories (KestrovaShared SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
