# The SQL statement layer: prepared statements, statement operations, row readers, SQL text helpers
# and the upper2 SQL function.
# The SQL text helpers need no engine: the stored forms of the index use them (codecs layer).
target_sources(storix_sql PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sqlite_query.cpp
    ${CMAKE_CURRENT_LIST_DIR}/row_readers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upper2.cpp)
target_sources(storix_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sql_text.cpp)

korvel_add_test(NAME test_sql LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_sqlite_query.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_sql_text.cpp
    LIBS storix_testing)
