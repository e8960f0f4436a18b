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
