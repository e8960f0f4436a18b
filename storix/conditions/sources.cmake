# Search conditions: the condition classes, their archive and the one registration of their export keys.
find_package(Boost 1.74 REQUIRED COMPONENTS serialization wserialization)

set(KV_CONDITION_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/search_conditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/conditions_compile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/condition_archive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/checked_archives.cpp)
target_sources(storix PRIVATE ${KV_CONDITION_SOURCES})
target_include_directories(storix PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(storix PUBLIC Boost::serialization Boost::wserialization)

korvel_add_test(NAME test_search_conditions LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_search_conditions.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive.cpp
    LIBS storix kv_text)

# The reader over malformed archives runs under the address and undefined-behaviour sanitizers, with
# the condition code compiled in (not taken from storix) so that the sanitizers see it.
korvel_add_test(NAME test_condition_archive_malformed LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/test_condition_archive_malformed.cpp
            ${KV_CONDITION_SOURCES}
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
