# The CLAP plug-in in a CLAP host of the tests' own (tests/clap/), built on the CLAP headers: its
# descriptor, ports, parameters, sound, state and window, compared with the VST3 build through
# JUCE's VST3 hosting. The Windows build runs the same tests under Wine.
if (WIN32)
    set (kestrova_parent_window tests/clap/parent_window_windows.cpp)
else()
    find_package (X11 REQUIRED)
    set (kestrova_parent_window tests/clap/parent_window_x11.cpp tests/x11_screen.cpp)
endif()

add_executable (kestrova_clap_tests
    tests/test_main.cpp
    tests/clap/clap_host.cpp
    tests/clap/clap_host_tests.cpp
    tests/clap/clap_state_tests.cpp
    tests/clap/clap_window_tests.cpp
    ${kestrova_parent_window})
kestrova_test_loads_module (kestrova_clap_tests)
target_include_directories (kestrova_clap_tests PRIVATE tests/clap analysis)
target_compile_definitions (kestrova_clap_tests PRIVATE
    KESTROVA_CLAP_PATH="$<TARGET_GENEX_EVAL:Kestrova_CLAP,$<TARGET_PROPERTY:Kestrova_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_clap_tests PRIVATE KestrovaHosting KestrovaWarnings GTest::gtest clap-core)
add_dependencies (kestrova_clap_tests Kestrova_CLAP)

if (NOT WIN32)
    target_link_libraries (kestrova_clap_tests PRIVATE X11::X11)
endif()

gtest_discover_tests (kestrova_clap_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)

# The real-time checks of the CLAP plug-in's process() join the others' binary, which replaces
# the allocator and the mutex functions (cmake/Tests.cmake).
if (TARGET kestrova_realtime_tests)
    target_sources (kestrova_realtime_tests PRIVATE tests/clap/clap_host.cpp tests/clap/clap_realtime_tests.cpp)
    target_include_directories (kestrova_realtime_tests PRIVATE tests/clap)
    target_compile_definitions (kestrova_realtime_tests PRIVATE
        KESTROVA_CLAP_PATH="$<TARGET_GENEX_EVAL:Kestrova_CLAP,$<TARGET_PROPERTY:Kestrova_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>>")
    target_link_libraries (kestrova_realtime_tests PRIVATE clap-core)
    add_dependencies (kestrova_realtime_tests Kestrova_CLAP)
endif()
