# The query editor's sources, added to the search libraries by ../CMakeLists.txt: the rules without a
# window go into korvel_search_logic, the windows into korvel_search.
set(KV_QUERY_LOGIC_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/query_rules.cpp
)
set(KV_QUERY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/query_notifications.cpp
    ${CMAKE_CURRENT_LIST_DIR}/query_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_editors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/attr_condition_editors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/query_edit_dialog.cpp
)
