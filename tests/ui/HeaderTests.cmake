# The flat header, its column drag and the status list: window tests with a support library of
# their own (real mouse input), each with its windows left unmanaged by Wine.
add_library(uninstall_header_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/HeaderTestSupport.cpp)
target_include_directories(uninstall_header_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(uninstall_header_test_support PUBLIC uninstall_ui_test_support uninstall_ui_framework
                      user32 gdi32 comctl32)
uninstall_warnings(uninstall_header_test_support)

uninstall_test(ui_FlatHeaderLogicTest SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlatHeaderLogicTest.cpp
               LIBS uninstall_ui_controls)

# header_window_test(NAME LIBS...): the program ui_NAME from NAME.cpp.
function(header_window_test source)
  set(name ui_${source})
  uninstall_test(${name} SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${source}.cpp
                 LIBS ${ARGN} uninstall_header_test_support DISPLAY)
endfunction()

header_window_test(FlatHeaderPaintTest uninstall_ui_controls)
header_window_test(FlatHeaderDragTest uninstall_ui_controls)
header_window_test(FlatListCtrlTest uninstall_ui_styling uninstall_ui_controls)
