# Tests of the plain-text and rich-text renderers, their base and printing.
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
