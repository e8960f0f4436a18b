# Tests of the module's core: links, export names, the scroller, folder and reference items, the
# option pages, and the module loaded by the host's own loader.
korvel_add_test(NAME test_standard_links LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kv_link.cpp
    LIBS korvel_standard)
korvel_add_test(NAME test_standard_blob_pieces LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_blob_pieces.cpp
    LIBS korvel_standard)
korvel_add_test(NAME test_standard_plugins LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_standard_plugins.cpp
    LIBS korvel_standard)

# The module as the host's loader and manager load it from a "plugins" folder.
# The host program has the settings store loaded when it loads modules; so have these test programs.
korvel_add_test(NAME test_standard_module_load LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_module_load.cpp
    LIBS korvel_plugin_host kvregistry)
if(TARGET test_standard_module_load)
    target_link_options(test_standard_module_load PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_standard_module_load PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..
        ${CMAKE_SOURCE_DIR}/gui/plugins/tests)
    target_compile_definitions(test_standard_module_load PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>" KV_FIXTURE_DIR="")
    add_dependencies(test_standard_module_load korvel_standard_module)
endif()

korvel_add_test(NAME test_standard_helpers LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_export_names.cpp
    LIBS korvel_standard)
if(TARGET test_standard_helpers)
    target_include_directories(test_standard_helpers PRIVATE ${CMAKE_SOURCE_DIR}/gui)
endif()
korvel_add_test(NAME test_standard_windows LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_scroller.cpp
    LIBS korvel_standard)

# Folder and reference items on real temporary databases; the test program makes the database with
# storix and hands its back end to the module's classes as IDbBackend*, as the host does.
korvel_add_test(NAME test_standard_items LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_folder_reference.cpp
    LIBS korvel_standard storix)
korvel_add_test(NAME test_standard_item_views LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_folder_renderer.cpp
    LIBS korvel_standard korvel_plugin_host storix kvregistry)
if(TARGET test_standard_item_views)
    target_link_options(test_standard_item_views PRIVATE "LINKER:--no-as-needed")
    target_compile_definitions(test_standard_item_views PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>")
    add_dependencies(test_standard_item_views korvel_standard_module)
endif()

# The option pages: their rules as logic, and the pages on a real settings store with their readers.
korvel_add_test(NAME test_standard_config_page_rules LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_config_pages_rules.cpp
    LIBS korvel_standard)
korvel_add_test(NAME test_standard_config_pages LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_config_pages.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
    LIBS korvel_standard korvel_core korvel_plugin_host storix kvregistry Threads::Threads)
if(TARGET test_standard_config_pages)
    target_link_options(test_standard_config_pages PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_standard_config_pages PRIVATE
        ${CMAKE_SOURCE_DIR}/platform/http/tests ${CMAKE_CURRENT_LIST_DIR}/../../webpage/tests)
    target_compile_definitions(test_standard_config_pages PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>")
    add_dependencies(test_standard_config_pages korvel_standard_module)
endif()
# The pages inside the host's settings dialog, with korvel.kvp loaded from a "plugins" folder; the
# program does not link the module's sources, as the host does not.
korvel_add_test(NAME test_standard_settings_dialog_pages LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings_dialog_pages.cpp
    LIBS korvel_settings_dlg)
if(TARGET test_standard_settings_dialog_pages)
    target_link_options(test_standard_settings_dialog_pages PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_standard_settings_dialog_pages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../tests)
    target_compile_definitions(test_standard_settings_dialog_pages PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>")
    add_dependencies(test_standard_settings_dialog_pages korvel_standard_module)
endif()
