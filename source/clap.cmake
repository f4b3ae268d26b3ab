# The CLAP plug-in (target Kestrova_CLAP, Kestrova_artefacts/<config>/CLAP/Kestrova.clap), built
# from the same processor by clap-juce-extensions, which JUCE 7 needs for a CLAP client.
#
# The extension is a dependency, fetched from its public repository at a fixed commit (with its
# submodules: the CLAP headers and clap-helpers). Where that repository cannot be reached, the
# build takes the same commit from an archive: by default ../shared/vendor/ beside the source
# tree, or the file given as KESTROVA_CLAP_EXTENSIONS_ARCHIVE. (FetchContent's own
# FETCHCONTENT_SOURCE_DIR_CLAP_JUCE_EXTENSIONS takes an unpacked tree.)
include (FetchContent)

set (KESTROVA_CLAP_EXTENSIONS_COMMIT 51a9359)
set (KESTROVA_CLAP_EXTENSIONS_ARCHIVE "${CMAKE_SOURCE_DIR}/../shared/vendor/clap-juce-extensions-${KESTROVA_CLAP_EXTENSIONS_COMMIT}.tar.gz"
    CACHE FILEPATH "clap-juce-extensions at commit ${KESTROVA_CLAP_EXTENSIONS_COMMIT} with its submodules, as a .tar.gz; used instead of fetching it when the file exists")

if (EXISTS "${KESTROVA_CLAP_EXTENSIONS_ARCHIVE}")
    FetchContent_Declare (clap_juce_extensions URL "${KESTROVA_CLAP_EXTENSIONS_ARCHIVE}" DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
else()
    FetchContent_Declare (clap_juce_extensions
        GIT_REPOSITORY https://github.com/free-audio/clap-juce-extensions.git
        GIT_TAG ${KESTROVA_CLAP_EXTENSIONS_COMMIT}
        GIT_SUBMODULES_RECURSE ON)
endif()

FetchContent_MakeAvailable (clap_juce_extensions)

# The CLAP id is the product's (cmake/Product.cmake).
# Hosts get the parameters' own ranges (Hz, dB, the preset's index), not 0 to 1. A parameter
# change takes effect at its sample: the extension splits the block there.
clap_juce_extensions_plugin (TARGET Kestrova
    CLAP_ID "${KESTROVA_CLAP_ID}"
    CLAP_FEATURES instrument stereo
    CLAP_USE_JUCE_PARAMETER_RANGES ALL
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 1)
