# Sources of the file items: the stored file, its document, renderers, previews, preferences and recovery.
# The previews show files in the embedded browser (kv_browser) and read MIME types from the desktop's
# shared MIME database through GIO; PDF files are drawn page by page (kv_pdf).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_FILE_PREVIEW_GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/file_blob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_extensions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/safe_leaf_name.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_actions_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_recovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_recovery_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_renderer_actions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_previewer_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/office_conversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_previewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_previewer_wait_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_renderer.cpp
)
target_link_libraries(korvel_standard PUBLIC kv_browser kv_pdf PkgConfig::KV_FILE_PREVIEW_GIO)
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
