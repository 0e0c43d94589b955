# The LibreOffice side of the object model. The first two need no office; the others start a
# headless office of their own (tests/generator/libreoffice/TestOffice.h).
deckwright_test(tst_TextPositionMap SOURCES tst_TextPositionMap.cpp LINK deckwright_libreoffice)
deckwright_test(tst_CursorMoves SOURCES tst_CursorMoves.cpp LINK deckwright_libreoffice)
