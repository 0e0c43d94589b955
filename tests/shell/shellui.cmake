deckwright_test(test_window_utilities SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_utilities.cpp
    LINK deckwright_shell_ui GUI)
deckwright_test(test_skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_skin.cpp
    LINK deckwright_shell_ui GUI)
deckwright_test(test_splash SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_splash.cpp
    LINK deckwright_shell_ui GUI)
deckwright_test(test_cursor_and_icon SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cursor_and_icon.cpp
    LINK deckwright_shell_ui GUI)
