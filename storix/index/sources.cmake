# The full-text and tag index (its stored forms and tables) and the scalars table.
# The stored forms need no database (codecs layer); the tables do.
target_sources(storix_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/index_text.cpp)
target_sources(storix_tables PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/db_tokens.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_scalars.cpp)

korvel_add_test(NAME test_index LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_index_text.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_tokens.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_tokens_keys.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_scalars.cpp
    LIBS storix_testing)
if(TARGET test_index)
    target_include_directories(test_index PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/../backend/tests ${CMAKE_CURRENT_LIST_DIR}/../sql/tests)
endif()
