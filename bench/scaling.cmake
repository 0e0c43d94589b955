# How placing one statement grows with its number of lines, in a real office.
add_executable(placement_scaling_bench ${CMAKE_CURRENT_LIST_DIR}/placement_scaling_bench.cpp)
target_link_libraries(placement_scaling_bench PRIVATE deckwright_test_office deckwright_generator)
