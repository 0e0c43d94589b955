# Fills a slide in a visible office and photographs it (tools/screenshot_filled_slide.sh).
add_executable(office_fill_demo ${CMAKE_CURRENT_LIST_DIR}/office_fill_demo.cpp)
target_link_libraries(office_fill_demo PRIVATE deckwright_test_office deckwright_generator)
