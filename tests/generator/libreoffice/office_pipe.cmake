# Who may be on the other end of the office's pipe: plants of a second user and a listener that
# never answers. Starts an office of its own on a private pipe.
deckwright_test(tst_OfficePipe SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_OfficePipe.cpp
    LINK deckwright_test_office OFFICE TIMEOUT 300)
