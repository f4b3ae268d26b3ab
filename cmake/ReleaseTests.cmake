# Tests of what a release ships: the version in every artefact, and what `cmake --install`
# puts where.
add_test (NAME release_versions
    COMMAND tests/release/versions.sh ${PROJECT_VERSION} ${KESTROVA_RELEASE_DATE}
            $<TARGET_FILE:kestrova-render> $<TARGET_FILE:kestrova-app> ${CMAKE_SOURCE_DIR}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
add_test (NAME release_install
    COMMAND tests/release/install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties (release_versions release_install PROPERTIES TIMEOUT 120)
