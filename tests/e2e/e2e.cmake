# Drills that run the built program as a person would, on a virtual display of their own.
add_library(deckwright_e2e_support STATIC
    ${CMAKE_CURRENT_LIST_DIR}/DesktopSession.cpp ${CMAKE_CURRENT_LIST_DIR}/DesktopSession.h)
target_include_directories(deckwright_e2e_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
find_library(XCB_LIBRARY xcb REQUIRED)
target_link_libraries(deckwright_e2e_support PUBLIC Qt6::Core SQLite::SQLite3 ${XCB_LIBRARY})

deckwright_test(e2e_editor_drills SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_editor_drills.cpp
    LINK deckwright_e2e_support GUI LABELS e2e TIMEOUT 300)
add_dependencies(e2e_editor_drills deckwright)

deckwright_test(e2e_generation_drills SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_generation_drills.cpp
    LINK deckwright_e2e_support deckwright_test_office deckwright_generator OFFICE LABELS e2e TIMEOUT 900)
# A statement of ten thousand lines takes minutes to place in a visible office; Qt Test's own
# limit per test function is five minutes.
set_property(TEST e2e_generation_drills APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=900000")

# The installed program from a new user's first start to a generated presentation. It installs
# the build into a folder of its own, so it needs everything that installing takes.
deckwright_test(e2e_new_user SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_new_user.cpp
    LINK deckwright_e2e_support deckwright_test_office deckwright_plan OFFICE LABELS e2e TIMEOUT 600)
add_dependencies(e2e_new_user deckwright)
target_compile_definitions(e2e_new_user PRIVATE DECKWRIGHT_CMAKE_COMMAND="${CMAKE_COMMAND}"
    DECKWRIGHT_BUILD_DIR="${CMAKE_BINARY_DIR}")
