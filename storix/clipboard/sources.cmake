# The clipboard record of copied branches and its "KorvelItems" byte codec. The codec needs no database,
# so its hardening tests and the fuzz target compile it directly with the sanitizers.
target_sources(storix PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_object.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_archive.cpp)
target_include_directories(storix PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The codec and the records it reads and writes, without the rest of the back end.
set(KORVEL_CLIPBOARD_CODEC_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_object.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_archive.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/records.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/results.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/raise.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/converters.cpp)

korvel_add_test(NAME test_clipboard LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_clipboard_object.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_clipboard_archive.cpp
    LIBS storix kv_text)

# The same archive tests over the codec built with AddressSanitizer and UndefinedBehaviorSanitizer, so that
# every build (gcc included) runs the malformed and mutated blocks under the sanitizers.
korvel_add_test(NAME test_clipboard_archive_asan LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_clipboard_archive.cpp ${KORVEL_CLIPBOARD_CODEC_SOURCES}
    LIBS kv_text kvlogger)
if(TARGET test_clipboard_archive_asan)
    target_include_directories(test_clipboard_archive_asan PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(test_clipboard_archive_asan PRIVATE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(test_clipboard_archive_asan PRIVATE -fsanitize=address,undefined)
endif()

# libFuzzer target (clang only): a reader fault must never crash, and what it accepts must write and
# read back to the same block. Seed corpus: the golden blocks of the tests.
if(KORVEL_FUZZ)
    add_executable(fuzz_clipboard_archive
        ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_clipboard_archive.cpp ${KORVEL_CLIPBOARD_CODEC_SOURCES})
    set_target_properties(fuzz_clipboard_archive PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_include_directories(fuzz_clipboard_archive PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
    target_compile_options(fuzz_clipboard_archive PRIVATE
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(fuzz_clipboard_archive PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_clipboard_archive PRIVATE kv_text kvlogger)
    if(KORVEL_BUILD_TESTS)
        # Runs each seed once, so a configured fuzz build checks its corpus in CTest.
        add_test(NAME fuzz_clipboard_archive_corpus
            COMMAND fuzz_clipboard_archive -runs=0 ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        set_tests_properties(fuzz_clipboard_archive_corpus PROPERTIES LABELS unit)
    endif()
endif()
