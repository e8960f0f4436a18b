# Sources of the file items: the stored file, its document, renderers, preferences and recovery.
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
)
