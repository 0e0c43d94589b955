# A whole generation run with its real pauses against a running office; reads the template the
# build puts beside the program.
add_executable(generate_bench ${CMAKE_CURRENT_LIST_DIR}/generate_bench.cpp)
target_link_libraries(generate_bench PRIVATE deckwright_test_office deckwright_generator)
add_dependencies(generate_bench deckwright_template)
