# The crash-consistency test: a writer process killed at random moments, and the file checked after
# every kill. Bounded: a fixed number of kills, each after at most a few tens of milliseconds.
korvel_add_test(NAME test_crash_consistency LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crash_consistency.cpp
    LIBS storix_testing)
if(TARGET test_crash_consistency)
    target_include_directories(test_crash_consistency PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../backend/tests)
endif()
