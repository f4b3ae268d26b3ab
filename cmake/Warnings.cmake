# Warnings for the project's own files (JUCE's sources are compiled without them).
set (KESTROVA_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wunused -Wsign-compare -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Werror=return-type)

add_library (KestrovaWarnings INTERFACE)
target_compile_options (KestrovaWarnings INTERFACE ${KESTROVA_WARNING_FLAGS})
