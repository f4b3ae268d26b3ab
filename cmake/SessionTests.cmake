# Tests of the session model and of the renderer built on it.
find_package (GTest REQUIRED)
include (GoogleTest)

add_executable (kestrova_session_tests tests/session_tests.cpp tests/session_writer_tests.cpp)
target_compile_definitions (kestrova_session_tests PRIVATE KESTROVA_SESSIONS_DIR="${CMAKE_SOURCE_DIR}/sessions")
target_link_libraries (kestrova_session_tests PRIVATE KestrovaSession KestrovaWarnings GTest::gtest GTest::gtest_main)
gtest_discover_tests (kestrova_session_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)

# The renderer run as a process with the built module, and its parts in-process.
add_executable (kestrova_render_tests
    tests/test_main.cpp
    tests/render_tests.cpp
    tests/render_noise_tests.cpp
    tests/file_output_tests.cpp
    tests/noise_player_tests.cpp
    tests/session_driver_tests.cpp)
kestrova_test_loads_module (kestrova_render_tests)
target_compile_definitions (kestrova_render_tests PRIVATE KESTROVA_RENDER_PATH="$<TARGET_FILE:kestrova-render>")
target_link_libraries (kestrova_render_tests PRIVATE KestrovaRender KestrovaWarnings GTest::gtest)
add_dependencies (kestrova_render_tests kestrova-render)
gtest_discover_tests (kestrova_render_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)

# The integrated loudness against libebur128, the reference implementation.
pkg_check_modules (Ebur128 REQUIRED IMPORTED_TARGET libebur128)
add_executable (kestrova_loudness_tests tests/loudness_tests.cpp)
target_link_libraries (kestrova_loudness_tests PRIVATE KestrovaLoudness KestrovaWarnings PkgConfig::Ebur128 GTest::gtest GTest::gtest_main)
gtest_discover_tests (kestrova_loudness_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
