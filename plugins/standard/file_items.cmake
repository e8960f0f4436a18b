# Sources of the file items: the stored file, its document, renderers, preferences and recovery.
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/file_actions_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_recovery.cpp
)
