deckwright_test(editor_tab_strip SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestTabStrip.cpp
    LINK deckwright_editor_ui GUI)
deckwright_test(editor_form1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/TestForm1.cpp
    LINK deckwright_editor_ui GUI)
