# Tests of the web pages' loading and text and of the parallel downloader.

# The helpers as logic: hash, percent decoding, absolute links, the meta-refresh patterns, the page text.
korvel_add_test(NAME test_webpage_helpers LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_page_helpers.cpp
    LIBS korvel_standard)
# The loader and the downloader against a server on 127.0.0.1, with the GUI thread's event loop running.
korvel_add_test(NAME test_webpage_loading LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_page_loading.cpp ${CMAKE_CURRENT_LIST_DIR}/test_parallel_downloader.cpp
        ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
    LIBS korvel_standard Threads::Threads)
if(TARGET test_webpage_loading)
    target_include_directories(test_webpage_loading PRIVATE ${CMAKE_SOURCE_DIR}/platform/http/tests)
endif()
# The stored form of web pages: the header, byte for byte.
korvel_add_test(NAME test_web_blob LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_web_blob.cpp
    LIBS korvel_standard)
# The archive of a stored page unpacked into a folder: names, the guard and the cap.
korvel_add_test(NAME test_web_archive LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_web_archive.cpp
    LIBS korvel_standard kv_test_support)
if(TARGET test_web_archive)
    target_include_directories(test_web_archive PRIVATE ${CMAKE_SOURCE_DIR}/platform/textfilter/tests)
endif()
# The web-page document on real temporary databases.
korvel_add_test(NAME test_html_document LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_html_document.cpp
    LIBS korvel_standard storix)
if(TARGET test_html_document)
    target_include_directories(test_html_document PRIVATE ${CMAKE_SOURCE_DIR}/platform/textfilter/tests
        ${CMAKE_SOURCE_DIR}/plugins/standard/tests)
endif()
# Pages imported from disk into items of real temporary databases, exported again and parsed; the page
# rewriter's names and filters as logic.
korvel_add_test(NAME test_html_import LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_html_import.cpp
    LIBS korvel_standard storix)
if(TARGET test_html_import)
    target_include_directories(test_html_import PRIVATE ${CMAKE_SOURCE_DIR}/platform/textfilter/tests
        ${CMAKE_SOURCE_DIR}/plugins/standard/tests)
endif()
# A page from a server on 127.0.0.1 imported with the GUI thread's event loop running; the import windows.
korvel_add_test(NAME test_html_import_gui LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_html_import_gui.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
    LIBS korvel_standard storix Threads::Threads)
if(TARGET test_html_import_gui)
    target_include_directories(test_html_import_gui PRIVATE ${CMAKE_SOURCE_DIR}/platform/http/tests
        ${CMAKE_SOURCE_DIR}/plugins/standard/tests)
endif()
# The web-page view in a window on real temporary databases, with the browser.
korvel_add_test(NAME test_html_renderer LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_html_renderer.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
    LIBS korvel_standard storix Threads::Threads)
if(TARGET test_html_renderer)
    target_include_directories(test_html_renderer PRIVATE ${CMAKE_SOURCE_DIR}/platform/textfilter/tests
        ${CMAKE_SOURCE_DIR}/platform/browser/tests ${CMAKE_SOURCE_DIR}/plugins/standard/tests
        ${CMAKE_SOURCE_DIR}/platform/http/tests)
endif()
