# Tests of the e-mail items: the stored message and the helper's conversion as logic, the document on real
# databases with korvel.kvp loaded by the host's plug-in manager (attachments become items of other types).
korvel_add_test(NAME test_email_logic LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_email_blob.cpp ${CMAKE_CURRENT_LIST_DIR}/test_outlook_conversion.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_email_html_unpack.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_email_navigation_rules.cpp
            ${CMAKE_CURRENT_LIST_DIR}/test_email_page_rules.cpp
    LIBS korvel_standard ZLIB::ZLIB)
if(TARGET test_email_logic)
    target_compile_definitions(test_email_logic PRIVATE KV_FERRIX="$<TARGET_FILE:ferrix>")
    add_dependencies(test_email_logic ferrix)
endif()
korvel_add_test(NAME test_email_document LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_email_document.cpp
    LIBS korvel_standard korvel_plugin_host storix kvregistry)
if(TARGET test_email_document)
    # The round trips compare MIME trees read by the message library itself.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(EMAIL_TEST_GMIME REQUIRED IMPORTED_TARGET gmime-3.0)
    target_link_libraries(test_email_document PRIVATE PkgConfig::EMAIL_TEST_GMIME)
    target_link_options(test_email_document PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_email_document PRIVATE ${CMAKE_SOURCE_DIR}/gui ${CMAKE_CURRENT_LIST_DIR}/../../tests)
    target_compile_definitions(test_email_document PRIVATE
        KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>" KV_FERRIX="$<TARGET_FILE:ferrix>")
    add_dependencies(test_email_document korvel_standard_module ferrix)
endif()
# Outlook files are converted by the ferrix beside the program: the test program gets its copy, in a folder
# of its own (the other test programs' folder holds no ferrix, and their tests rely on that).
if(TARGET test_email_document)
    set_target_properties(test_email_document PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/email)
    add_custom_command(TARGET test_email_document POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ferrix> $<TARGET_FILE_DIR:test_email_document>/ferrix)
endif()
# The message's view in a window, with the embedded browser, on real databases.
korvel_add_test(NAME test_email_view LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_email_view.cpp ${CMAKE_SOURCE_DIR}/platform/http/tests/loopback_server.cpp
    LIBS korvel_standard korvel_plugin_host storix kvregistry Threads::Threads)
if(TARGET test_email_view)
    target_link_options(test_email_view PRIVATE "LINKER:--no-as-needed")
    target_include_directories(test_email_view PRIVATE ${CMAKE_SOURCE_DIR}/gui ${CMAKE_CURRENT_LIST_DIR}/../../tests
        ${CMAKE_SOURCE_DIR}/platform/browser/tests ${CMAKE_SOURCE_DIR}/platform/http/tests)
    target_compile_definitions(test_email_view PRIVATE KV_STANDARD_MODULE="$<TARGET_FILE:korvel_standard_module>")
    add_dependencies(test_email_view korvel_standard_module ferrix)
    # Beside the document's tests and their ferrix: the view's chooser offers Outlook files.
    set_target_properties(test_email_view PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/email)
    add_custom_command(TARGET test_email_view POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ferrix> $<TARGET_FILE_DIR:test_email_view>/ferrix)
endif()
