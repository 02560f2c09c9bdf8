# A separate build with clang for the libFuzzer targets: the processor's code and JUCE compiled with the address
# sanitizer and coverage instrumentation, our own code also with the undefined-behaviour sanitizer, stopping at
# the first report.

set(TWNDL_SANITIZE -fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer)
set(TWNDL_UBSAN -fsanitize=undefined -fno-sanitize-recover=all)

twndl_add_instrumented_core(twndl_fuzzcore)
set(TWNDL_FUZZ_SOURCES ${twndl_fuzzcore_SOURCES})
target_compile_options(twndl_fuzzcore PUBLIC ${TWNDL_SANITIZE})
target_link_options(twndl_fuzzcore PUBLIC -fsanitize=address,undefined)
set_property(SOURCE ${TWNDL_FUZZ_SOURCES} APPEND PROPERTY COMPILE_OPTIONS ${TWNDL_UBSAN})

# The targets see JUCE's headers and definitions without compiling the modules again.
add_library(twndl_fuzzlink INTERFACE)
target_link_libraries(twndl_fuzzlink INTERFACE twndl_fuzzcore)
target_include_directories(twndl_fuzzlink INTERFACE $<TARGET_PROPERTY:twndl_fuzzcore,INCLUDE_DIRECTORIES>)
target_compile_definitions(twndl_fuzzlink INTERFACE $<TARGET_PROPERTY:twndl_fuzzcore,COMPILE_DEFINITIONS>)

foreach(target state preset converters)
    add_executable(fuzz_${target} tests/fuzz/${target}_fuzz.cpp)
    target_link_libraries(fuzz_${target} PRIVATE twndl_fuzzlink)
    target_compile_options(fuzz_${target} PRIVATE ${TWNDL_UBSAN})
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
endforeach()
