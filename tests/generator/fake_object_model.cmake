# The in-memory object model that generator tests drive instead of a real office.
add_library(deckwright_fake_object_model STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FakeObjectModel.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeObjectModel.h)
target_include_directories(deckwright_fake_object_model PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(deckwright_fake_object_model PUBLIC deckwright_generator)

deckwright_test(test_fake_object_model SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fake_object_model.cpp
    LINK deckwright_fake_object_model)
