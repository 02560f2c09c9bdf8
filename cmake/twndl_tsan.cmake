# A separate build with clang and ThreadSanitizer for the test that runs the editor, the audio thread and host
# automation all at once: every value those threads share must be atomic or handed over, and this build proves it.

set(TWNDL_TSAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)

find_package(X11 REQUIRED)
find_package(GTest REQUIRED)

twndl_add_instrumented_core(twndl_tsancore tools/common/editorview.cpp)
target_include_directories(twndl_tsancore PUBLIC ${CMAKE_SOURCE_DIR}/tools/common)
target_link_libraries(twndl_tsancore PUBLIC X11::X11)
target_compile_options(twndl_tsancore PUBLIC ${TWNDL_TSAN_FLAGS})
target_link_options(twndl_tsancore PUBLIC -fsanitize=thread)

add_library(twndl_tsanlink INTERFACE)
target_link_libraries(twndl_tsanlink INTERFACE twndl_tsancore)
target_include_directories(twndl_tsanlink INTERFACE $<TARGET_PROPERTY:twndl_tsancore,INCLUDE_DIRECTORIES>)
target_compile_definitions(twndl_tsanlink INTERFACE $<TARGET_PROPERTY:twndl_tsancore,COMPILE_DEFINITIONS>)

add_executable(tsan_threads tests/main.cpp tests/tsan/threads_test.cpp)
target_link_libraries(tsan_threads PRIVATE twndl_tsanlink GTest::gtest)
