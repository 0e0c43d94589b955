deckwright_test(test_generate_command SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_generate_command.cpp
    LINK deckwright_editor_ui deckwright_fake_object_model GUI)
