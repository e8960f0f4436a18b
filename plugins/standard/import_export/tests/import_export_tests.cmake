# Tests of the files importer, the import report, the branch exporters and their helpers.
korvel_add_test(NAME test_standard_import_export_rules LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import_export_rules.cpp
    LIBS korvel_standard)
korvel_add_test(NAME test_standard_import_export_helpers LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_import_export_helpers.cpp
    LIBS korvel_standard storix)

# The importer, the report and the exporters on real folders and databases, with korvel.kvp loaded by
# the host's plug-in manager, dialogs answered by script.
korvel_add_test(NAME test_standard_import_export LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_files_importer.cpp ${CMAKE_CURRENT_LIST_DIR}/test_branch_exporters.cpp
        ${CMAKE_CURRENT_LIST_DIR}/test_report_dialog.cpp
    LIBS korvel_standard korvel_plugin_host storix kvregistry)
if(TARGET test_standard_import_export)
    target_link_options(test_standard_import_export PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_standard_import_export PRIVATE ${CMAKE_SOURCE_DIR}/gui)
    target_compile_definitions(test_standard_import_export PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>")
    add_dependencies(test_standard_import_export korvel_standard_module)
endif()
