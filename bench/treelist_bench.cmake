# treelist_bench: the tree-list control's inserts, selection and scrolling, deletes and lazy expansion beside
# the toolkit's own tree control. Depends on platform/treelist (and so on wx core).
add_executable(treelist_bench ${CMAKE_CURRENT_LIST_DIR}/treelist_bench.cpp)
target_link_libraries(treelist_bench PRIVATE kv_treelist)
