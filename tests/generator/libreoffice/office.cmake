# The LibreOffice side of the object model. The first two need no office; the others start a
# headless office of their own (TestOffice.h).
deckwright_test(tst_TextPositionMap SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_TextPositionMap.cpp
    LINK deckwright_libreoffice)
deckwright_test(tst_CursorMoves SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_CursorMoves.cpp LINK deckwright_libreoffice)

# Test support: an office of the test's own, and a reader of the presentations it saves.
add_library(deckwright_test_office STATIC
    ${CMAKE_CURRENT_LIST_DIR}/TestOffice.cpp ${CMAKE_CURRENT_LIST_DIR}/TestOffice.h
    ${CMAKE_CURRENT_LIST_DIR}/PptxReader.cpp ${CMAKE_CURRENT_LIST_DIR}/PptxReader.h)
target_include_directories(deckwright_test_office PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(deckwright_test_office PUBLIC deckwright_libreoffice Qt6::Core)

deckwright_test(tst_LibreOfficeAutomation SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LibreOfficeAutomation.cpp
    LINK deckwright_test_office OFFICE TIMEOUT 300)
deckwright_test(tst_LibreOfficeText SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_LibreOfficeText.cpp
    LINK deckwright_test_office OFFICE TIMEOUT 300)
deckwright_test(tst_OfficeTextPlacement SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_OfficeTextPlacement.cpp
    LINK deckwright_test_office deckwright_generator OFFICE TIMEOUT 300)
