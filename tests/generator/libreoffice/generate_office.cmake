# Generation end to end in an office of the test's own, driven from the main window.
deckwright_test(test_generate_office SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_generate_office.cpp
    LINK deckwright_test_office deckwright_editor_ui OFFICE GUI TIMEOUT 600)
