deckwright_test(test_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_startup.cpp
    LINK deckwright_editor_ui GUI)
