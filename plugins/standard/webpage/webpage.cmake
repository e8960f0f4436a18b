# Sources of the web pages' loading and text, and of the parallel downloader of their objects.
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/meta_refresh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_loading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parallel_downloader.cpp
)
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvel_standard PUBLIC kv_htmldom kv_http)
target_sources(korvel_standard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/web_blob.cpp ${CMAKE_CURRENT_LIST_DIR}/web_archive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/html_document.cpp)
# The page rewriter edits the parsed page's tree directly (style contents, the base element).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_WEBPAGE_DEPS REQUIRED IMPORTED_TARGET libxml-2.0)
target_sources(korvel_standard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/html_rewriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/html_import_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/html_import_dialogs.cpp)
target_link_libraries(korvel_standard PRIVATE PkgConfig::KV_WEBPAGE_DEPS)
# The view of web-page items, on the embedded browser.
target_sources(korvel_standard PRIVATE ${CMAKE_CURRENT_LIST_DIR}/html_renderer.cpp)
target_link_libraries(korvel_standard PUBLIC kv_browser)
