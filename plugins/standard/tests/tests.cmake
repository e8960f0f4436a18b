# Tests of the standard module: its logic without a window, its windows under Xvfb, and the module
# loaded by the host's own loader. Each area keeps its tests beside its code; the test databases and
# environments that all of them (and the e-mail, web-page and reminders tests) share stay here.
include_directories(${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/../core/tests/core_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../text/tests/text_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../import_export/tests/import_export_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../files/tests/files_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../email/tests/email_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../webpage/tests/webpage_tests.cmake)
