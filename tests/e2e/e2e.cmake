# Drills that run the built program as a person would, on a virtual display of their own.
add_library(deckwright_e2e_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DesktopSession.cpp ${CMAKE_CURRENT_LIST_DIR}/DesktopSession.h)
target_include_directories(deckwright_e2e_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
find_library(XCB_LIBRARY xcb REQUIRED)
target_link_libraries(deckwright_e2e_support PUBLIC Qt6::Core SQLite::SQLite3 ${XCB_LIBRARY})

deckwright_test(e2e_editor_drills SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_editor_drills.cpp
    LINK deckwright_e2e_support GUI LABELS e2e TIMEOUT 300)
add_dependencies(e2e_editor_drills deckwright)
