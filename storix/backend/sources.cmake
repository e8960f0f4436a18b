# The back end's facade: the transaction, the publisher and the subscriber operations.
target_sources(storix_facade PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/db_backend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_items_facade.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_queries.cpp)

# What the tests of every area share: the facade on a bare connection and the temporary databases.
if(KORVEL_BUILD_TESTS)
    add_library(storix_testing STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/db_backend_testing.cpp)
    target_include_directories(storix_testing PUBLIC
        ${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_LIST_DIR}/../sql/tests)
    target_link_libraries(storix_testing PUBLIC storix_facade)
endif()

korvel_add_test(NAME test_db_backend LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_backend.cpp
    LIBS storix_testing)

# The database file's life: its lock file, open and close, versions, encryption and the scalar facade.
target_sources(storix_tables PRIVATE ${CMAKE_CURRENT_LIST_DIR}/db_lock.cpp ${CMAKE_CURRENT_LIST_DIR}/db_enum.cpp)
target_sources(storix_facade PRIVATE ${CMAKE_CURRENT_LIST_DIR}/db_file.cpp)
korvel_add_test(NAME test_db_file LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_lock.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_file.cpp
    LIBS storix_testing)

# Branch operations, icons, incremental blobs and filling the clipboard record.
target_sources(storix_tables PRIVATE ${CMAKE_CURRENT_LIST_DIR}/db_icons.cpp)
target_sources(storix_facade PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/db_branches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_icons_facade.cpp
    ${CMAKE_CURRENT_LIST_DIR}/incremental_blob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_clipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_factory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/db_paste.cpp)
korvel_add_test(NAME test_db_branches LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_branches.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_icons.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_incremental_blob.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_clipboard.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_paste.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_reentry.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_batch.cpp
    LIBS storix_testing)

# Adding, reading and writing items, and the read-only queries with the searches.
korvel_add_test(NAME test_db_items_facade LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_items_facade.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_db_queries.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_index_merge_syncs.cpp
    LIBS storix_testing)
