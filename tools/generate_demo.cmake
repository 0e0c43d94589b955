# A whole generation of a sample plan in a visible office, photographed
# (tools/screenshot_generated_slide.sh).
add_executable(generate_demo ${CMAKE_CURRENT_LIST_DIR}/generate_demo.cpp)
target_link_libraries(generate_demo PRIVATE deckwright_test_office deckwright_generator)
add_dependencies(generate_demo deckwright_template)
