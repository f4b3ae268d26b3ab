# The stand-alone app (app/): the plug-in's processor and window with a transport of its own,
# playing on JACK or ALSA. Sanitizer builds test the plug-in only.
if (NOT KESTROVA_SANITIZE)
    # What plays: the engine around the processor and the headphone check, also tested alone;
    # sessions play through the session driver.
    add_library (KestrovaAppEngine STATIC
        app/headphone_check.cpp
        app/output_stage.cpp
        app/player_engine.cpp
        app/transport_play_head.cpp)
    target_include_directories (KestrovaAppEngine PUBLIC app)
    target_link_libraries (KestrovaAppEngine PUBLIC KestrovaShared KestrovaSessionDriver KestrovaNoiseAndFades PRIVATE KestrovaWarnings)

    add_executable (kestrova-app
        app/main.cpp
        app/app_settings.cpp
        app/command_line.cpp
        app/main_component.cpp
        app/main_window.cpp
        app/quit_signals.cpp
        app/session_panel.cpp
        app/transport_bar.cpp)
    target_link_libraries (kestrova-app PRIVATE KestrovaAppEngine KestrovaWarnings)
endif()
