# Tests of the plug-in host, with fixture modules built here and loaded from temporary "plugins" folders.
set(KV_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/plugin_fixtures)
set(KV_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures)

korvel_add_plugin_module(NAME fixture_good OUTPUT_DIRECTORY ${KV_FIXTURE_DIR}
    SOURCES ${KV_FIXTURES}/good_module.cpp ${KV_FIXTURES}/fixture_probe_module.cpp)
target_include_directories(fixture_good PRIVATE ${KV_FIXTURES})
set(KV_FIXTURE_TARGETS fixture_good)

# The same module built without hidden visibility and export list: its CFixtureProbe binds to the copy
# that the test program exports, which shows what the module build rules prevent.
add_library(fixture_control MODULE ${KV_FIXTURES}/good_module.cpp ${KV_FIXTURES}/fixture_probe_module.cpp)
set_target_properties(fixture_control PROPERTIES PREFIX "" SUFFIX ".kvp"
    LIBRARY_OUTPUT_DIRECTORY ${KV_FIXTURE_DIR})
target_compile_definitions(fixture_control PRIVATE KORVEL_PLUGIN_MODULE FIXTURE_MODULE_NAME=L"control")
target_include_directories(fixture_control PRIVATE ${KV_FIXTURES})
target_link_libraries(fixture_control PRIVATE kv_plugin_contract)
list(APPEND KV_FIXTURE_TARGETS fixture_control)

foreach(variant BAD_RECORD NO_MODULE_INFO NO_QUERY_PLUGINS WRONG_VERSION UNKNOWN_FLAVOUR ZERO_PLUGINS
        NO_COMMANDS DUPLICATE GRABS_SIGNALS)
    string(TOLOWER ${variant} name)
    korvel_add_plugin_module(NAME fixture_${name} OUTPUT_DIRECTORY ${KV_FIXTURE_DIR}
        SOURCES ${KV_FIXTURES}/variant_module.cpp)
    target_compile_definitions(fixture_${name} PRIVATE FIXTURE_VARIANT=VARIANT_${variant})
    target_include_directories(fixture_${name} PRIVATE ${KV_FIXTURES})
    list(APPEND KV_FIXTURE_TARGETS fixture_${name})
endforeach()

# Checks of the build record, the version table and the contract's defaults: no display needed.
korvel_add_test(NAME test_plugin_checks LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_plugin_checks.cpp
    LIBS korvel_plugin_host)
if(TARGET test_plugin_checks)
    target_include_directories(test_plugin_checks PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# Loading, refusing and using the fixture modules; the refusals show message boxes.
korvel_add_test(NAME test_plugin_loading LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_plugin_loader.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_plugin_manager.cpp
            ${CMAKE_CURRENT_LIST_DIR}/host_probe.cpp
    LIBS korvel_plugin_host)
if(TARGET test_plugin_loading)
    target_include_directories(test_plugin_loading PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${KV_FIXTURES})
    target_compile_definitions(test_plugin_loading PRIVATE KV_FIXTURE_DIR="${KV_FIXTURE_DIR}")
    # The program exports its symbols, its copy of CFixtureProbe among them: the worst case for a module
    # that would bind to a class of the same name in another binary.
    set_target_properties(test_plugin_loading PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(test_plugin_loading ${KV_FIXTURE_TARGETS})
endif()

# Who frees what, under the address sanitizer (leaks, double frees, use after free), with the host code
# and the good module compiled with it. It loads no database engine: the engine's loader cannot use its
# deep binding under the sanitizer.
korvel_add_plugin_module(NAME fixture_good_asan OUTPUT_DIRECTORY ${KV_FIXTURE_DIR}
    SOURCES ${KV_FIXTURES}/good_module.cpp ${KV_FIXTURES}/fixture_probe_module.cpp)
target_include_directories(fixture_good_asan PRIVATE ${KV_FIXTURES})
target_compile_options(fixture_good_asan PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
target_link_options(fixture_good_asan PRIVATE -fsanitize=address,undefined)
korvel_add_test(NAME test_plugin_ownership_asan LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_plugin_ownership.cpp ${KV_PLUGIN_HOST_SOURCES}
    LIBS kv_plugin_contract kv_shell ${CMAKE_DL_LIBS})
if(TARGET test_plugin_ownership_asan)
    target_include_directories(test_plugin_ownership_asan PRIVATE
        ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/.. ${KV_FIXTURES})
    target_compile_definitions(test_plugin_ownership_asan PRIVATE KV_FIXTURE_DIR="${KV_FIXTURE_DIR}")
    target_compile_options(test_plugin_ownership_asan PRIVATE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(test_plugin_ownership_asan PRIVATE -fsanitize=address,undefined)
    add_dependencies(test_plugin_ownership_asan fixture_good_asan)
endif()

# A module exports the listed functions and nothing else.
if(KORVEL_BUILD_TESTS)
    add_test(NAME plugin_module_exports
        COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:fixture_good> -DNM=${CMAKE_NM}
                -DMAP=${KV_PLUGIN_MODULE_MAP} -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
    set_tests_properties(plugin_module_exports PROPERTIES LABELS unit)
endif()

# The program offers none of its own symbols to the modules.
if(KORVEL_BUILD_TESTS AND TARGET korvel)
    add_test(NAME korvel_host_exports
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:korvel> -DNM=${CMAKE_NM}
                -P ${CMAKE_CURRENT_LIST_DIR}/check_host_exports.cmake)
    set_tests_properties(korvel_host_exports PROPERTIES LABELS unit)
endif()
