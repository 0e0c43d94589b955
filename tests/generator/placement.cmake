deckwright_test(test_pause SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pause.cpp LINK deckwright_generator)
deckwright_test(test_text_placement SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_text_placement.cpp
    LINK deckwright_generator deckwright_fake_object_model)
