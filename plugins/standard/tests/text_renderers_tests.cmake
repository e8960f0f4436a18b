# Tests of the plain-text and rich-text renderers, their base and printing.
korvel_add_test(NAME test_standard_text_renderer_rules LABEL unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_renderer_rules.cpp ${CMAKE_CURRENT_LIST_DIR}/test_table_rules.cpp
    LIBS korvel_standard)

# The views in a window on real temporary databases, and printing into PDF files (counted by pdfinfo).
korvel_add_test(NAME test_standard_text_renderers LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_renderers.cpp
    LIBS korvel_standard storix)
if(TARGET test_standard_text_renderers)
    target_compile_definitions(test_standard_text_renderers PRIVATE
        KV_SPELL_FIXTURES="${CMAKE_SOURCE_DIR}/platform/spell/tests/dict")
endif()

# The table tool and outside editing of the rich-text view, on real temporary databases.
korvel_add_test(NAME test_standard_rtf_tools LABEL gui
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtf_tools.cpp
    LIBS korvel_standard storix)
