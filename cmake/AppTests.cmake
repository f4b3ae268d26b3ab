# End-to-end tests of the stand-alone app: the built kestrova-app on a JACK server of each test's
# own (jackd, dummy driver), recorded by a JACK client, under the X display. Not in sanitizer builds.
if (NOT KESTROVA_SANITIZE)
    pkg_check_modules (KestrovaJack REQUIRED IMPORTED_TARGET jack)

    add_executable (kestrova_app_tests
        tests/test_main.cpp
        tests/x11_screen.cpp
        tests/app/app_listening_tests.cpp
        tests/app/app_session_tests.cpp
        tests/app/app_test_support.cpp
        tests/app/app_tests.cpp
        tests/app/app_window_tests.cpp
        tests/app/child_process.cpp
        tests/app/jack_fixture.cpp)
    kestrova_test_loads_module (kestrova_app_tests)
    target_include_directories (kestrova_app_tests PRIVATE tests/app analysis)
    target_compile_definitions (kestrova_app_tests PRIVATE
        KESTROVA_APP_PATH="$<TARGET_FILE:kestrova-app>"
        KESTROVA_RENDER_PATH="$<TARGET_FILE:kestrova-render>")
    target_link_libraries (kestrova_app_tests PRIVATE KestrovaShared KestrovaWarnings GTest::gtest X11::X11 PkgConfig::KestrovaJack)
    add_dependencies (kestrova_app_tests kestrova-app kestrova-render)

    # Each test starts its own JACK server and app; a whole session plays in real time. One JACK
    # server at a time (the lock is shared with the jalv tests): jackd2's servers share one
    # registry per user, and a server starting beside another one that is running makes the
    # other's next clients fail to open.
    gtest_discover_tests (kestrova_app_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "-AppWindow.*:AppWindowSize.*:AppWindowValues.*:AppKeyboard.*:AppKeys.*:AppScreen.*"
                          PROPERTIES TIMEOUT 180 RESOURCE_LOCK jackd LABELS audio-server)

    # These look at one place of the screen and click there: one after another, and alone.
    add_test (NAME AppScreen.StatusLineTransportClicksAndLostOutputs COMMAND kestrova_app_tests --gtest_filter=AppScreen.*)
    set_tests_properties (AppScreen.StatusLineTransportClicksAndLostOutputs PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS audio-server)

    # The window's picture must not be covered by another test's window.
    add_test (NAME AppWindow.ShowsThePluginWindowWithTheTransportAndTheSessionPlaying
        COMMAND kestrova_app_tests --gtest_filter=AppWindow.*)
    set_tests_properties (AppWindow.ShowsThePluginWindowWithTheTransportAndTheSessionPlaying PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE LABELS audio-server)

    # These compare the window's pixels as it is resized: no other window may cover it.
    add_test (NAME AppWindowSize.EveryControlShowsAfterAShrinkAndASavedTinySizeOpensAtTheSmallestFullOne
        COMMAND kestrova_app_tests --gtest_filter=AppWindowSize.*)
    set_tests_properties (AppWindowSize.EveryControlShowsAfterAShrinkAndASavedTinySizeOpensAtTheSmallestFullOne PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

    add_test (NAME AppWindowValues.TheControlsShowWhatASessionPlaysWhereItsTransportStands
        COMMAND kestrova_app_tests --gtest_filter=AppWindowValues.*)
    set_tests_properties (AppWindowValues.TheControlsShowWhatASessionPlaysWhereItsTransportStands PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

    # Synthetic keys go to the window that has the focus, which another test's new window takes.
    add_test (NAME AppKeyboard.TabShowsWhereTheKeysGoAndReachesEveryControl
        COMMAND kestrova_app_tests --gtest_filter=AppKeyboard.*)
    set_tests_properties (AppKeyboard.TabShowsWhereTheKeysGoAndReachesEveryControl PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

    # Synthetic keys go to the window that has the focus, which another test's new window takes.
    add_test (NAME AppKeys.PlayPauseAndResumeAfterABoxWasUsedAndOpenAndCloseTheFileDialog
        COMMAND kestrova_app_tests --gtest_filter=AppKeys.*)
    set_tests_properties (AppKeys.PlayPauseAndResumeAfterABoxWasUsedAndOpenAndCloseTheFileDialog PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE LABELS audio-server)
endif()

# The app's engine without a device, with the real-time checks (which replace the allocator and
# the mutex functions of the whole process, hence a binary of their own).
if (NOT KESTROVA_SANITIZE)
    add_executable (kestrova_app_engine_tests
        tests/test_main.cpp
        tests/realtime_guard.cpp
        tests/app/edited_session_tests.cpp
        tests/app/engine_tests.cpp)
    target_include_directories (kestrova_app_engine_tests PRIVATE tests tests/app analysis)
    target_link_libraries (kestrova_app_engine_tests PRIVATE KestrovaAppEngine KestrovaWarnings GTest::gtest)
    gtest_discover_tests (kestrova_app_engine_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
endif()

# The app's messages and its Sessions menu, in process: no device, no server, no window.
if (NOT KESTROVA_SANITIZE)
    add_executable (kestrova_app_parts_tests
        tests/test_main.cpp
        tests/app/app_parts_tests.cpp)
    target_include_directories (kestrova_app_parts_tests PRIVATE tests)
    target_link_libraries (kestrova_app_parts_tests PRIVATE KestrovaAppParts KestrovaWarnings GTest::gtest)
    gtest_discover_tests (kestrova_app_parts_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
endif()
