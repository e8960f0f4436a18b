# One way to register a test program: GoogleTest, discovered by CTest, labelled unit or gui.
include_guard(GLOBAL)

if(KORVEL_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

# korvel_add_test(NAME <name> LABEL unit|gui SOURCES ... [LIBS ...])
# gui tests are run by the test script under Xvfb, with the GUI test main (tests/support: one toolkit
# application, the dialog script, assertions as failures); every test program starts under a UTF-8 locale.
function(korvel_add_test)
    if(NOT KORVEL_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    if(T_LABEL STREQUAL "gui")
        set(test_main kv_gui_test_main)
    else()
        set(test_main kv_test_main)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ${test_main} GTest::gtest GTest::gmock)
    target_compile_definitions(${T_NAME} PRIVATE KORVEL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    # Parameterised cases are named by index: printing their values makes unreadable test names.
    gtest_discover_tests(${T_NAME}
        NO_PRETTY_VALUES
        PROPERTIES LABELS ${T_LABEL} TIMEOUT 300
        DISCOVERY_TIMEOUT 60)
endfunction()
