# JUCE comes from the system (Debian's juce-modules-source) unless a source checkout is given.
set (KESTROVA_JUCE_DIR "" CACHE PATH "Build against this JUCE source checkout instead of the installed JUCE")

if (KESTROVA_JUCE_DIR)
    add_subdirectory ("${KESTROVA_JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    # Debian's config accepts only its exact version, so no version is requested here.
    find_package (JUCE CONFIG REQUIRED)
endif()
