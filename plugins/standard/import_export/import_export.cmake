# Sources of the files importer, the import report, the branch exporters and their helpers.
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/helper_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/importer_helper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exporter_helper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_importer_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_importer_disk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_importer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_dialog_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_exporter_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_exporter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kvdb_exporter_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kvdb_exporter.cpp
)
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
