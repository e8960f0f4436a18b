# The clipboard record of copied branches and its "KorvelItems" byte codec. The codec needs no database;
# its hardening tests run under the sanitizers in a sanitized build (KORVEL_ASAN) and the fuzz build.
target_sources(storix_codecs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_object.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_archive.cpp)

korvel_add_test(NAME test_clipboard LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_clipboard_object.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_clipboard_archive.cpp
    LIBS storix_codecs)
