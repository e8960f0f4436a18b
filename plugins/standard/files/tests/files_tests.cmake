# Tests of the file items: the stored file, its document, renderers, preferences and recovery.

# The stored form, the safe leaf name, the known extensions, the preferences and the previews' rules, as logic.
korvel_add_test(NAME test_standard_file_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_blob.cpp ${CMAKE_CURRENT_LIST_DIR}/test_safe_leaf_name.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_file_extensions.cpp ${CMAKE_CURRENT_LIST_DIR}/test_file_preferences.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_file_previewer_rules.cpp
    LIBS korvel_standard ZLIB::ZLIB)
# The file document on real temporary databases.
korvel_add_test(NAME test_standard_file_document LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_document.cpp
    LIBS korvel_standard storix ZLIB::ZLIB)
# The actions page's rules and the recovery marks as logic; the marks also across a killed child process.
korvel_add_test(NAME test_file_actions_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_actions_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/test_file_recovery.cpp
    LIBS korvel_standard)
# The actions page in a window on real databases, the launcher recording; the recovery offer when the host
# loads the module after a run holding a copy was killed.
korvel_add_test(NAME test_file_actions_page LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_renderer_actions.cpp
    LIBS korvel_standard storix)
if(TARGET test_file_actions_page)
    target_include_directories(test_file_actions_page PRIVATE ${CMAKE_SOURCE_DIR}/gui)
endif()
korvel_add_test(NAME test_file_recovery_offer LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_recovery_dialog.cpp
    LIBS korvel_standard korvel_plugin_host kvregistry)
if(TARGET test_file_recovery_offer)
    target_link_options(test_file_recovery_offer PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_file_recovery_offer PRIVATE ${CMAKE_SOURCE_DIR}/gui/plugins/tests)
    target_compile_definitions(test_file_recovery_offer PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>" KV_FIXTURE_DIR="")
    add_dependencies(test_file_recovery_offer korvel_standard_module)
endif()
# The file view and its previews in a window on real databases, the launcher recording.
korvel_add_test(NAME test_file_view LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_renderer.cpp
    LIBS korvel_standard storix)
if(TARGET test_file_view)
    target_include_directories(test_file_view PRIVATE ${CMAKE_SOURCE_DIR}/gui ${CMAKE_SOURCE_DIR}/platform/browser/tests
        ${CMAKE_SOURCE_DIR}/platform/pdfview/tests)
endif()
