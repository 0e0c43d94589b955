# The LibreOffice side of the object model. The first two need no office; the others start a
# headless office of their own (tests/generator/libreoffice/TestOffice.h).
deckwright_test(tst_TextPositionMap SOURCES tst_TextPositionMap.cpp LINK deckwright_libreoffice)
deckwright_test(tst_CursorMoves SOURCES tst_CursorMoves.cpp LINK deckwright_libreoffice)

# Test support: an office of the test's own, and readers of what it holds and saves.
add_library(deckwright_test_office STATIC TestOffice.cpp TestOffice.h PptxReader.cpp PptxReader.h)
target_include_directories(deckwright_test_office PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(deckwright_test_office PUBLIC deckwright_libreoffice Qt6::Core)

deckwright_test(tst_LibreOfficeAutomation SOURCES tst_LibreOfficeAutomation.cpp
    LINK deckwright_test_office OFFICE TIMEOUT 300)

deckwright_test(tst_LibreOfficeText SOURCES tst_LibreOfficeText.cpp
    LINK deckwright_test_office OFFICE TIMEOUT 300)
