deckwright_test(test_window_utilities SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_window_utilities.cpp
    LINK deckwright_shell_ui GUI)
deckwright_test(test_skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_skin.cpp
    LINK deckwright_shell_ui deckwright_editor_ui GUI)
deckwright_test(test_splash SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_splash.cpp
    LINK deckwright_shell_ui GUI)
deckwright_test(test_cursor_and_icon SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cursor_and_icon.cpp
    LINK deckwright_shell_ui GUI)
# The install check is a CMake script, not a Qt test. It needs the program built.
add_test(NAME install_layout
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-check
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_install_layout.cmake)
