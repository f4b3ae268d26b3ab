# The stand-alone app (app/): the plug-in's processor and window with a transport of its own,
# playing on JACK or ALSA. Sanitizer builds test the plug-in only.
if (NOT KESTROVA_SANITIZE)
    add_executable (kestrova-app
        app/main.cpp
        app/app_settings.cpp
        app/command_line.cpp
        app/headphone_check.cpp
        app/main_component.cpp
        app/main_window.cpp
        app/output_stage.cpp
        app/player_engine.cpp
        app/quit_signals.cpp
        app/session_panel.cpp
        app/session_playback.cpp
        app/transport_bar.cpp
        app/transport_play_head.cpp)
    target_link_libraries (kestrova-app PRIVATE KestrovaShared KestrovaSession KestrovaWarnings)
endif()
