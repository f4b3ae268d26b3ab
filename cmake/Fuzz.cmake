# The state fuzzer: a libFuzzer target that feeds arbitrary and mutated state blocks to the
# processor. libFuzzer and AddressSanitizer need clang, and the JUCE code that parses the blocks
# must be instrumented too, so the fuzzer gets a build folder of its own (scripts/fuzz.sh):
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DKESTROVA_BUILD_FUZZER=ON -DKESTROVA_BUILD_TESTS=OFF
if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "The state fuzzer needs clang: configure with CC=clang CXX=clang++")
endif()

# Everything that links the shared code, JUCE included, is instrumented for coverage and checked
# by AddressSanitizer.
target_compile_options (Kestrova PUBLIC -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
target_link_options (Kestrova PUBLIC -fsanitize=address)

add_executable (kestrova_state_fuzzer fuzz/state_fuzzer.cpp)
target_link_libraries (kestrova_state_fuzzer PRIVATE KestrovaShared KestrovaWarnings)
target_link_options (kestrova_state_fuzzer PRIVATE -fsanitize=fuzzer)
