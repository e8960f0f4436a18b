# Tests of the text items: their documents and extraction, the plain-text and rich-text renderers, their
# base and printing, hyperlinks, tables and spelling.
# Plain-text and rich-text items, and the text of files through the filters and ferrix.
korvel_add_test(NAME test_standard_text_items LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_documents.cpp ${CMAKE_CURRENT_LIST_DIR}/test_text_extraction.cpp
    LIBS korvel_standard storix ZLIB::ZLIB)
if(TARGET test_standard_text_items)
    target_compile_definitions(test_standard_text_items PRIVATE KV_FERRIX="$<TARGET_FILE:ferrix>")
    add_dependencies(test_standard_text_items ferrix)
endif()

# The hyperlink dialog: its rules as logic, and the dialog on a real rich-edit control and database.
korvel_add_test(NAME test_standard_hyperlink_rules LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hyperlink_rules.cpp
    LIBS korvel_standard)
korvel_add_test(NAME test_standard_hyperlink_dialog LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hyperlink_dialog.cpp
    LIBS korvel_standard storix)

korvel_add_test(NAME test_standard_text_renderer_rules LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_renderer_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/test_table_rules.cpp
    LIBS korvel_standard)

# The views in a window on real temporary databases, and printing into PDF files (counted by pdfinfo).
# Spelling's download is tested against a loopback server with a test key, the archive made with minizip.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
pkg_check_modules(KV_TEXT_VIEWS_TEST_ZIP REQUIRED IMPORTED_TARGET minizip)
korvel_add_test(NAME test_standard_text_renderers LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_renderers.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
        ${CMAKE_SOURCE_DIR}/platform/signature/tests/test_keys.cpp
    LIBS korvel_standard storix kvregistry OpenSSL::Crypto Threads::Threads PkgConfig::KV_TEXT_VIEWS_TEST_ZIP)
if(TARGET test_standard_text_renderers)
    target_include_directories(test_standard_text_renderers PRIVATE ${CMAKE_SOURCE_DIR}/platform/http/tests
        ${CMAKE_SOURCE_DIR}/platform/signature/tests)
    target_compile_definitions(test_standard_text_renderers PRIVATE
        KV_SPELL_FIXTURES="${CMAKE_SOURCE_DIR}/platform/spell/tests/dict")
endif()

# The table tool and outside editing of the rich-text view, on real temporary databases.
korvel_add_test(NAME test_standard_rtf_tools LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtf_tools.cpp
    LIBS korvel_standard storix)

# Spelling without a window: choices, the stored choice, and dictionary archives from a loopback server.
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(Threads REQUIRED)
pkg_check_modules(KV_SPELLING_TEST_ZIP REQUIRED IMPORTED_TARGET minizip)
korvel_add_test(NAME test_standard_spelling LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_spelling.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
        ${CMAKE_SOURCE_DIR}/platform/signature/tests/test_keys.cpp
    LIBS korvel_standard kv_test_support OpenSSL::Crypto Threads::Threads PkgConfig::KV_SPELLING_TEST_ZIP)
if(TARGET test_standard_spelling)
    target_include_directories(test_standard_spelling PRIVATE ${CMAKE_SOURCE_DIR}/platform/http/tests
        ${CMAKE_SOURCE_DIR}/platform/signature/tests)
endif()
