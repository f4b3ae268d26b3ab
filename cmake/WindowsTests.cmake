# The Windows build's tests, run by ctest under Wine inside the tests' X display (scripts/test.sh,
# suite "windows"). Besides the processor-level suite (cmake/Tests.cmake) and the CLAP host test
# (cmake/ClapTests.cmake): the built module through JUCE's VST3 hosting for Windows, and the
# version resources and imported DLLs of the plug-ins and the programs.
#
# Not run under Wine, and why:
#   - the real-time checks: they replace the allocator and the pthread functions by symbol
#     interposition (dlsym (RTLD_NEXT, ...)), which Windows' DLL linking does not have;
#   - the LV2 tests: the Windows build makes the VST3 only;
#   - the app's end-to-end tests: they play through a JACK server of their own, which Wine lacks.

add_executable (kestrova_host_tests
    tests/test_main.cpp
    tests/host_tests.cpp
    tests/host_instances_tests.cpp
    tests/host_state_tests.cpp
    tests/module_factory_tests.cpp)
kestrova_test_loads_module (kestrova_host_tests)
target_link_libraries (kestrova_host_tests PRIVATE KestrovaHosting KestrovaWarnings GTest::gtest)
gtest_discover_tests (kestrova_host_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)

find_program (KESTROVA_WRESTOOL wrestool REQUIRED)
find_program (KESTROVA_MINGW_OBJDUMP ${KESTROVA_MINGW_TRIPLET}-objdump REQUIRED)
add_test (NAME WindowsBinaries.VersionResourcesAndSystemImports
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/windows/check_binaries.sh" "${KESTROVA_WRESTOOL}" "${KESTROVA_MINGW_OBJDUMP}"
            "$<TARGET_FILE:Kestrova_VST3>" "$<TARGET_FILE:Kestrova_CLAP>" "$<TARGET_FILE:kestrova-render>" "$<TARGET_FILE:kestrova-app>")
set_tests_properties (WindowsBinaries.VersionResourcesAndSystemImports PROPERTIES TIMEOUT 60)

# The renderer against the Linux renderer of a Linux build folder (scripts/test.sh passes its own).
set (KESTROVA_LINUX_BUILD "" CACHE PATH "A Linux build folder whose kestrova-render and Kestrova.vst3 the Windows renderer is compared with")

if (KESTROVA_LINUX_BUILD)
    find_program (KESTROVA_FLAC flac REQUIRED)
    add_test (NAME WindowsRender.SameSamplesAsTheLinuxRendererAndTheModuleFoundWhereWindowsKeepsIt
        COMMAND bash "${CMAKE_SOURCE_DIR}/tests/windows/check_render.sh"
                "${KESTROVA_LINUX_BUILD}/kestrova-render" "${KESTROVA_LINUX_BUILD}/Kestrova_artefacts/Release/VST3/Kestrova.vst3"
                "$<TARGET_FILE:kestrova-render>"
                "$<TARGET_GENEX_EVAL:Kestrova_VST3,$<TARGET_PROPERTY:Kestrova_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    # It installs the module into the Wine prefix's common VST3 folder for a moment.
    set_tests_properties (WindowsRender.SameSamplesAsTheLinuxRendererAndTheModuleFoundWhereWindowsKeepsIt
        PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()

# The app on the X display that Wine draws on.
find_program (KESTROVA_XDOTOOL xdotool REQUIRED)
add_test (NAME WindowsApp.HelpWindowNoOutputAndCleanQuit
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/windows/check_app.sh" "$<TARGET_FILE:kestrova-app>")
set_tests_properties (WindowsApp.HelpWindowNoOutputAndCleanQuit PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
