# The fuzzers, libFuzzer targets: the state fuzzer feeds arbitrary and mutated state blocks to the
# processor; the session fuzzer checks that every session the reader accepts is written back the
# same. libFuzzer and AddressSanitizer need clang, and the code that parses the inputs (JUCE's
# too) must be instrumented, so the fuzzers get a build folder of their own (scripts/fuzz.sh):
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -DKESTROVA_BUILD_FUZZER=ON -DKESTROVA_BUILD_TESTS=OFF
if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message (FATAL_ERROR "The fuzzers need clang: configure with CC=clang CXX=clang++")
endif()

# Everything that links the shared code, JUCE included, is instrumented for coverage and checked
# by AddressSanitizer.
target_compile_options (Kestrova PUBLIC -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
target_link_options (Kestrova PUBLIC -fsanitize=address)

add_executable (kestrova_state_fuzzer fuzz/state_fuzzer.cpp)
target_link_libraries (kestrova_state_fuzzer PRIVATE KestrovaShared KestrovaWarnings)
target_link_options (kestrova_state_fuzzer PRIVATE -fsanitize=fuzzer)

target_compile_options (KestrovaSession PRIVATE -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)

add_executable (kestrova_session_fuzzer fuzz/session_fuzzer.cpp)
target_compile_options (kestrova_session_fuzzer PRIVATE -fsanitize=address)
target_link_libraries (kestrova_session_fuzzer PRIVATE KestrovaSession KestrovaWarnings)
target_link_options (kestrova_session_fuzzer PRIVATE -fsanitize=fuzzer,address)
