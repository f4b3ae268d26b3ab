# Tests of the session model and of the renderer built on it.
find_package (GTest REQUIRED)
include (GoogleTest)

add_executable (kestrova_session_tests tests/session_tests.cpp)
target_link_libraries (kestrova_session_tests PRIVATE KestrovaSession KestrovaWarnings GTest::gtest GTest::gtest_main)
gtest_discover_tests (kestrova_session_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
