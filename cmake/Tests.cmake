# The test suite: processor-level tests, the real-time checks, the host-level tests that load
# the built module, and the formatting check.
if (CMAKE_CROSSCOMPILING)
    # Debian packages GoogleTest for the build machine only; its sources build for any other.
    add_subdirectory (/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
else()
    find_package (GTest REQUIRED)
endif()
include (GoogleTest)

# Tests that measure time or the heap adapt to sanitizer builds.
if (KESTROVA_SANITIZE)
    add_compile_definitions (KESTROVA_SANITIZED)
endif()

# A test binary that opens the built Kestrova.vst3 as a host does, through JUCE or directly.
function (kestrova_test_loads_module target)
    target_include_directories (${target} PRIVATE tests)
    target_include_directories (${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
    target_compile_definitions (${target} PRIVATE
        KESTROVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
        KESTROVA_VST3_PATH="$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    target_link_libraries (${target} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies (${target} Kestrova_VST3)
endfunction()

# Processor-level tests link the shared code and drive the processor directly.
add_executable (kestrova_tests
    tests/test_main.cpp
    tests/parameter_tests.cpp
    tests/generator_tests.cpp
    tests/odd_host_tests.cpp
    tests/stress_tests.cpp
    tests/sine_kernel_tests.cpp
    tests/reference_sine.cpp
    tests/editor_tests.cpp
    tests/state_tests.cpp)
target_include_directories (kestrova_tests PRIVATE tests analysis)
target_compile_definitions (kestrova_tests PRIVATE KESTROVA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
target_link_libraries (kestrova_tests PRIVATE KestrovaShared KestrovaWarnings GTest::gtest)
# The reference sine's error-free transformations need each product rounded on its own.
set_property (SOURCE tests/reference_sine.cpp APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
# A damaged state block that makes the restore loop forever must fail its test, not stall the run;
# the limit leaves room for sanitizer builds on a loaded machine.
gtest_discover_tests (kestrova_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)

# The Windows build runs the tests that Wine can run: cmake/WindowsTests.cmake.
if (WIN32)
    return()
endif()

# The real-time checks replace the allocator and the mutex functions of the whole process,
# so they get a binary of their own, and no sanitizer build (sanitizers replace them too).
if (NOT KESTROVA_SANITIZE)
    add_executable (kestrova_realtime_tests
        tests/test_main.cpp
        tests/realtime_guard.cpp
        tests/realtime_tests.cpp
        tests/realtime_module_tests.cpp
        tests/realtime_state_tests.cpp
        tests/realtime_session_driver_tests.cpp)
    kestrova_test_loads_module (kestrova_realtime_tests)
    target_link_libraries (kestrova_realtime_tests PRIVATE KestrovaShared KestrovaSessionDriver KestrovaWarnings GTest::gtest)
    set_target_properties (kestrova_realtime_tests PROPERTIES ENABLE_EXPORTS ON)
    gtest_discover_tests (kestrova_realtime_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endif()

# Host-level tests load the built Kestrova.vst3 through JUCE's VST3 hosting, as a DAW does.
# The window tests read the screen from the X server and handle its errors, so they use Xlib.
find_package (X11 REQUIRED)
add_executable (kestrova_host_tests
    tests/test_main.cpp
    tests/host_tests.cpp
    tests/host_instances_tests.cpp
    tests/host_state_tests.cpp
    tests/module_factory_tests.cpp
    tests/host_window_tests.cpp
    tests/x11_screen.cpp)
kestrova_test_loads_module (kestrova_host_tests)
target_link_libraries (kestrova_host_tests PRIVATE KestrovaHosting KestrovaWarnings GTest::gtest X11::X11)
# Sanitizer builds and a loaded machine make the window tests slow, never wrong: they poll.
gtest_discover_tests (kestrova_host_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "-HostWindow.*" PROPERTIES TIMEOUT 300)
# The window tests read the screen's pixels: alone, so that no other test's window covers them.
gtest_discover_tests (kestrova_host_tests DISCOVERY_MODE PRE_TEST TEST_FILTER "HostWindow.*" TEST_LIST kestrova_host_window_tests
                      PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)

# The window's tests again with another default typeface (JUCE reads its fonts from
# JUCE_FONT_PATH): what they check must not depend on one font's shapes or anti-aliasing.
set (KESTROVA_OTHER_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Fonts for the second run of the window tests")
add_test (NAME window_in_process_with_another_font COMMAND kestrova_tests --gtest_filter=EditorTest.*:Restores/*)
add_test (NAME window_on_screen_with_another_font COMMAND kestrova_host_tests --gtest_filter=HostWindow.ShowsTheEditorOnScreen)
set_tests_properties (window_in_process_with_another_font window_on_screen_with_another_font
    PROPERTIES ENVIRONMENT "JUCE_FONT_PATH=${KESTROVA_OTHER_FONT_DIR}" TIMEOUT 300)
set_tests_properties (window_on_screen_with_another_font PROPERTIES RUN_SERIAL TRUE)

# Every project file must be formatted as .clang-format says.
find_program (KESTROVA_CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
add_test (NAME formatting
    COMMAND "${CMAKE_COMMAND}" -DCLANG_FORMAT=${KESTROVA_CLANG_FORMAT} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckFormat.cmake")
set_tests_properties (formatting PROPERTIES TIMEOUT 120)
