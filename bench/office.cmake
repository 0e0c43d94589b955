# Writing 16 shapes into a real office, headless or (under xvfb-run) with windows.
add_executable(office_write_bench ${CMAKE_CURRENT_LIST_DIR}/office_write_bench.cpp)
target_link_libraries(office_write_bench PRIVATE deckwright_test_office deckwright_generator)

# Reaching a running office over and over, as every Generate click does.
add_executable(office_connect_bench ${CMAKE_CURRENT_LIST_DIR}/office_connect_bench.cpp)
target_link_libraries(office_connect_bench PRIVATE deckwright_test_office)
