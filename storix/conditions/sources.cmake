# Search conditions: the condition classes, their archive and the one registration of their export keys.
find_package(Boost 1.74 REQUIRED COMPONENTS serialization wserialization)

set(KV_CONDITION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/search_conditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_archive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/checked_archives.cpp)
target_sources(storix PRIVATE ${KV_CONDITION_SOURCES})
# The compiler reaches into the back end, so only storix carries it; programs that build the classes
# without storix take tests/compile_placeholders.cpp instead.
target_sources(storix PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/conditions_compile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_compiler.cpp)
target_include_directories(storix PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(storix PUBLIC Boost::serialization Boost::wserialization)

korvel_add_test(NAME test_search_conditions LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_search_conditions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_registration.cpp
    LIBS storix kv_text ${CMAKE_DL_LIBS})
# A module that archives conditions and that the registration test loads and unloads.
if(TARGET test_search_conditions)
    add_library(test_condition_module MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/condition_module.cpp)
    target_link_libraries(test_condition_module PRIVATE storix)
    set_target_properties(test_condition_module PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests CXX_VISIBILITY_PRESET hidden)
    add_dependencies(test_search_conditions test_condition_module)
    target_compile_definitions(test_search_conditions PRIVATE
        KV_CONDITION_MODULE="$<TARGET_FILE:test_condition_module>")
endif()

# The reader over malformed archives runs under the address and undefined-behaviour sanitizers, with
# the condition code compiled in (not taken from storix) so that the sanitizers see it.
korvel_add_test(NAME test_condition_archive_malformed LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive_malformed.cpp
            ${KV_CONDITION_SOURCES}
            ${CMAKE_CURRENT_LIST_DIR}/tests/compile_placeholders.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../results.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../raise.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../converters.cpp
    LIBS kvlogger kv_text Boost::serialization Boost::wserialization)
if(TARGET test_condition_archive_malformed)
    target_include_directories(test_condition_archive_malformed PRIVATE
        ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
    target_compile_options(test_condition_archive_malformed PRIVATE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(test_condition_archive_malformed PRIVATE -fsanitize=address,undefined)
endif()

# Condition trees compiled and run on a database file.
korvel_add_test(NAME test_condition_search LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_search.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_compiler.cpp
    LIBS storix kv_text)
if(TARGET test_condition_search)
    target_include_directories(test_condition_search PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/../backend/tests ${CMAKE_CURRENT_LIST_DIR}/../sql/tests)
endif()
