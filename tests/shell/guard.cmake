deckwright_test(test_step_guard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_step_guard.cpp LINK deckwright_shell)
