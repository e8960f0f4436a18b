# The items and blobs tables, the sibling order, the tree queries and the branch operations.
target_sources(storix_tables PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/db_items.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_items_seq.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_items_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_items_branch.cpp)

korvel_add_test(NAME test_items LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_items.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_items_seq.cpp
    LIBS storix_testing)
if(TARGET test_items)
    target_include_directories(test_items PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../sql/tests)
endif()

korvel_add_test(NAME test_items_tree LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_items_tree.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_items_branch.cpp
    LIBS storix_testing)
if(TARGET test_items_tree)
    target_include_directories(test_items_tree PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../sql/tests)
endif()
