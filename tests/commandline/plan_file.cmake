deckwright_test(commandline_plan_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_plan_file.cpp
    LINK deckwright_commandline LABELS unit)
