# Tests of the file items: the stored file, its document, renderers, preferences and recovery.

# The stored form, the safe leaf name, the known extensions and the preferences, as logic.
korvel_add_test(NAME test_standard_file_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_blob.cpp ${CMAKE_CURRENT_LIST_DIR}/test_safe_leaf_name.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_file_extensions.cpp ${CMAKE_CURRENT_LIST_DIR}/test_file_preferences.cpp
    LIBS korvel_standard ZLIB::ZLIB)
# The file document on real temporary databases.
korvel_add_test(NAME test_standard_file_document LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_document.cpp
    LIBS korvel_standard storix ZLIB::ZLIB)
# The actions page's rules and the recovery marks as logic; the marks also across a killed child process.
korvel_add_test(NAME test_file_actions_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_actions_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/test_file_recovery.cpp
    LIBS korvel_standard)
