# The stand-alone app (app/): the plug-in's processor and window with a transport of its own,
# playing on JACK or ALSA. Sanitizer builds test the plug-in only.
if (NOT KESTROVA_SANITIZE)
    # What plays: the engine around the processor and the headphone check, also tested alone;
    # sessions play through the session driver. The editor's model of a session is here too.
    add_library (KestrovaAppEngine STATIC
        app/edited_session.cpp
        app/headphone_check.cpp
        app/output_stage.cpp
        app/player_engine.cpp
        app/transport_play_head.cpp)
    target_include_directories (KestrovaAppEngine PUBLIC app)
    target_link_libraries (KestrovaAppEngine PUBLIC KestrovaShared KestrovaSessionDriver KestrovaNoiseAndFades PRIVATE KestrovaWarnings)

    # The parts around it that are tested in process, without a device or a window.
    add_library (KestrovaAppParts STATIC
        app/audio_output.cpp
        app/session_library.cpp)
    target_include_directories (KestrovaAppParts PUBLIC app)
    target_link_libraries (KestrovaAppParts PUBLIC KestrovaShared KestrovaLocations PRIVATE KestrovaWarnings)

    add_executable (kestrova-app
        app/main.cpp
        app/app_icon.cpp
        app/app_look_and_feel.cpp
        app/app_settings.cpp
        app/command_line.cpp
        app/focus_ring.cpp
        app/main_component.cpp
        app/main_window.cpp
        app/quit_signals.cpp
        app/session_panel.cpp
        app/sound_bar.cpp
        app/status_line.cpp
        app/transport_bar.cpp)
    # The window's icon is the desktop's own (packaging/icons), built into the program.
    juce_add_binary_data (KestrovaAppIcon HEADER_NAME app_icon_data.h NAMESPACE app_icon_data
        SOURCES "${CMAKE_SOURCE_DIR}/packaging/icons/kestrova-64.png")
    target_link_libraries (kestrova-app PRIVATE KestrovaAppEngine KestrovaAppParts KestrovaDurableFile KestrovaLocations KestrovaAppIcon KestrovaWarnings)
endif()
