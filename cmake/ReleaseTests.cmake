# Tests of what a release ships: the version in every artefact.
add_test (NAME release_versions
    COMMAND tests/release/versions.sh ${PROJECT_VERSION} ${KESTROVA_RELEASE_DATE}
            $<TARGET_FILE:kestrova-render> $<TARGET_FILE:kestrova-app> ${CMAKE_SOURCE_DIR}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
