# Search conditions: the condition classes, their archive and the one registration of their export keys.
# Each class compiles itself through the back end, so all of it lies in the facade layer, but for the
# preparation of search texts, which needs no database (codecs layer).
target_sources(storix_codecs PRIVATE ${CMAKE_CURRENT_LIST_DIR}/search_text.cpp)
target_sources(storix_facade PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/search_conditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_archive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/checked_archives.cpp)
target_sources(storix_facade PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/conditions_compile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_compiler.cpp)

# The search texts on the codecs layer alone.
korvel_add_test(NAME test_search_text LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_search_text.cpp
    LIBS storix_codecs)

korvel_add_test(NAME test_search_conditions LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_search_conditions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive.cpp
    LIBS storix_testing)

# The registration of the export keys is the shipped library's: this test, and the module it loads and
# unloads, use libstorix.so through the public headers.
korvel_add_test(NAME test_condition_registration LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_registration.cpp
    LIBS storix ${CMAKE_DL_LIBS})
if(TARGET test_condition_registration)
    add_library(test_condition_module MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/condition_module.cpp)
    target_link_libraries(test_condition_module PRIVATE storix)
    set_target_properties(test_condition_module PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests CXX_VISIBILITY_PRESET hidden)
    add_dependencies(test_condition_registration test_condition_module)
    target_compile_definitions(test_condition_registration PRIVATE
        KV_CONDITION_MODULE="$<TARGET_FILE:test_condition_module>")
endif()

# The reader over malformed archives; under the sanitizers in a sanitized build and the fuzz build.
korvel_add_test(NAME test_condition_archive_malformed LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive_malformed.cpp
    LIBS storix_facade)

# Condition trees compiled and run on a database file.
korvel_add_test(NAME test_condition_search LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_search.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_compiler.cpp
    LIBS storix_testing)
