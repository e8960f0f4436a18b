# Tests of the file items: the stored file, its document, renderers, preferences and recovery.
# The actions page's rules and the recovery marks as logic; the marks also across a killed child process.
korvel_add_test(NAME test_file_actions_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_actions_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/test_file_recovery.cpp
    LIBS korvel_standard)
