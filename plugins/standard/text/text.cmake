# Sources of the text items: the plain-text and rich-text documents, the text of files, hyperlinks, and
# the plain-text and rich-text renderers with their base, tables, printing and spelling.
find_package(wxWidgets REQUIRED COMPONENTS aui richtext adv core base)
target_sources(korvel_standard PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/text_extraction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_documents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hyperlink_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hyperlink_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_renderer_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/external_edit_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/table_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_renderer_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_renderer_pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_printing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_printing_gtk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plain_text_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rtf_renderer_tools.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spelling.cpp
)
target_link_libraries(korvel_standard PRIVATE ${wxWidgets_LIBRARIES})
# Spelling: hunspell through kv_spell; dictionaries fetched through kv_http, checked by kv_signature.
target_link_libraries(korvel_standard PUBLIC kv_spell PRIVATE kv_http kv_signature)
# Printing into a PDF file calls GTK's print operation itself (text_printing_gtk.cpp).
find_library(KV_GTK3_LIBRARY NAMES gtk-3 libgtk-3.so.0 REQUIRED)
find_library(KV_GOBJECT_LIBRARY NAMES gobject-2.0 libgobject-2.0.so.0 REQUIRED)
find_library(KV_GLIB_LIBRARY NAMES glib-2.0 libglib-2.0.so.0 REQUIRED)
target_link_libraries(korvel_standard PRIVATE ${KV_GTK3_LIBRARY} ${KV_GOBJECT_LIBRARY} ${KV_GLIB_LIBRARY})
target_include_directories(korvel_standard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
