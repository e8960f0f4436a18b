# Sources of the module's core: the module entry with its item types, internal links, export names and
# files, the shared helpers, the folder and reference items, the module's pictures and the option pages.

# The page scroller and the module's pictures, which the reminders module uses too: one static library of
# hidden visibility, so each module still has its own copy.
add_library(korvel_module_helpers STATIC
    ${CMAKE_CURRENT_LIST_DIR}/window_scroller_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_scroller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/module_pictures.cpp
)
set_target_properties(korvel_module_helpers PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(korvel_module_helpers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvel_module_helpers PUBLIC korvel_dialogs kv_plugin_contract)

# The frame of documents kept in one small blob, which the reminders module's document uses too; of hidden
# visibility like the helpers.
add_library(korvel_blob_item_document STATIC ${CMAKE_CURRENT_LIST_DIR}/blob_item_document.cpp)
set_target_properties(korvel_blob_item_document PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(korvel_blob_item_document PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvel_blob_item_document PUBLIC kv_plugin_contract)
target_link_libraries(korvel_standard PUBLIC korvel_blob_item_document)

target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/standard_plugins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/blob_pieces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/kv_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_mode_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/export_files.cpp
    ${CMAKE_CURRENT_LIST_DIR}/item_documents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folder_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/folder_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reference_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_pages_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/config_pages.cpp
)
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
