# Tests of the LV2 bundle: loaded through JUCE's LV2 hosting as an LV2 host loads it, read by
# Debian's LV2 tools (lilv's lv2ls and lv2info, serd's serdi) from an installed copy, and checked
# by the LV2 project's validator.
find_package (X11 REQUIRED)

add_executable (kestrova_lv2_tests
    tests/lv2/lv2_test_main.cpp
    tests/lv2/lv2_host_tests.cpp
    tests/lv2/lv2_state_tests.cpp
    tests/lv2/lv2_window_tests.cpp
    tests/x11_screen.cpp)
target_include_directories (kestrova_lv2_tests PRIVATE tests tests/lv2)
target_compile_definitions (kestrova_lv2_tests PRIVATE
    KESTROVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    KESTROVA_LV2_URI="${KESTROVA_LV2_URI}"
    KESTROVA_LV2_BUNDLE="$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
    KESTROVA_VST3_PATH="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_lv2_tests PRIVATE KestrovaHosting KestrovaWarnings GTest::gtest X11::X11)
add_dependencies (kestrova_lv2_tests Kestrova_LV2 Kestrova_VST3)
gtest_discover_tests (kestrova_lv2_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)

add_test (NAME Lv2Tools.InstalledBundle
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/lv2/check_installed_bundle.sh"
            "$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>"
            "${KESTROVA_LV2_URI}" "${KESTROVA_LV2_MINOR_VERSION}" "${KESTROVA_LV2_MICRO_VERSION}")
set_tests_properties (Lv2Tools.InstalledBundle PROPERTIES TIMEOUT 60)

add_test (NAME Lv2Tools.ValidatorFindsNoFault
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/lv2/validate_bundle.sh"
            "$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties (Lv2Tools.ValidatorFindsNoFault PROPERTIES TIMEOUT 60)

# The bundle in jalv, Debian's LV2 reference host, on a JACK server of the test's own.
if (NOT TARGET PkgConfig::KestrovaJack)
    pkg_check_modules (KestrovaJack REQUIRED IMPORTED_TARGET jack)
endif()

add_executable (kestrova_jalv_tests
    tests/test_main.cpp
    tests/lv2/jalv_tests.cpp
    tests/app/child_process.cpp
    tests/app/jack_fixture.cpp)
target_include_directories (kestrova_jalv_tests PRIVATE tests tests/lv2 tests/app analysis)
target_compile_definitions (kestrova_jalv_tests PRIVATE
    KESTROVA_LV2_URI="${KESTROVA_LV2_URI}"
    KESTROVA_LV2_BUNDLE="$<TARGET_GENEX_EVAL:Kestrova_LV2,$<TARGET_PROPERTY:Kestrova_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
target_link_libraries (kestrova_jalv_tests PRIVATE KestrovaHosting KestrovaWarnings GTest::gtest PkgConfig::KestrovaJack)
add_dependencies (kestrova_jalv_tests Kestrova_LV2)
# One JACK server at a time, as for the app's tests (cmake/AppTests.cmake).
gtest_discover_tests (kestrova_jalv_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120 RESOURCE_LOCK jackd LABELS audio-server)
