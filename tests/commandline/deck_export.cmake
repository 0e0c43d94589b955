# Decks made in the program's own headless office; one office at a time, as every office test.
deckwright_test(commandline_deck_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_deck_export.cpp
    LINK deckwright_commandline deckwright_test_office OFFICE TIMEOUT 600)
