deckwright_test(test_working_copy SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_working_copy.cpp LINK deckwright_generator)
deckwright_test(test_lesson_plan SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_lesson_plan.cpp
    LINK deckwright_fake_object_model)
deckwright_test(test_presence_checks SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_presence_checks.cpp
    LINK deckwright_fake_object_model)
