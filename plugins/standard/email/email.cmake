# Sources of the e-mail items: the stored message, its document (import, export, attachments) and the
# conversion of Outlook message files through ferrix, the message's view in the embedded browser. The
# message layer is platform/mime on GMime; the view links kv_browser, which keeps the module loaded.
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/email_blob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/email_document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/email_html_unpack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/email_navigation_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/email_page_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/email_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/outlook_conversion.cpp
)
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(korvel_standard PUBLIC kv_mime)
target_link_libraries(korvel_standard PUBLIC kv_htmldom)
target_link_libraries(korvel_standard PUBLIC kv_browser)
