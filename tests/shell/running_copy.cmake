deckwright_test(test_command_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_command_line.cpp LINK deckwright_shell)
target_compile_definitions(test_command_line PRIVATE DECKWRIGHT_VERSION="${PROJECT_VERSION}")
deckwright_test(test_running_copy SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_running_copy.cpp LINK deckwright_shell)
