# The SQL statement layer: prepared statements, statement operations, row readers, SQL text helpers
# and the upper2 SQL function.
target_sources(storix PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_query.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sql_text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/row_readers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upper2.cpp)
target_include_directories(storix PUBLIC ${CMAKE_CURRENT_LIST_DIR})

korvel_add_test(NAME test_sql LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_sqlite_query.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_sql_text.cpp
    LIBS storix kv_text)
