# Tests of where the programs find the module and the sessions, kestrova-render's among them.
add_executable (kestrova_locations_tests tests/test_main.cpp tests/locations_tests.cpp)
kestrova_test_loads_module (kestrova_locations_tests)
target_compile_definitions (kestrova_locations_tests PRIVATE
    KESTROVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KESTROVA_RENDER_PATH="$<TARGET_FILE:kestrova-render>")
target_link_libraries (kestrova_locations_tests PRIVATE KestrovaLocations KestrovaWarnings GTest::gtest)
add_dependencies (kestrova_locations_tests kestrova-render)
gtest_discover_tests (kestrova_locations_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
