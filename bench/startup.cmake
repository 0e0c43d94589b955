# Start-up benchmark: run `xvfb-run -a build/bin/startup_bench [runs]` after a Release build.
add_executable(minimal_window ${CMAKE_CURRENT_LIST_DIR}/minimal_window.cpp)
target_link_libraries(minimal_window PRIVATE Qt6::Widgets)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE deckwright_shell)
target_compile_definitions(startup_bench PRIVATE
    DECKWRIGHT_PROGRAM="$<TARGET_FILE:deckwright>"
    MINIMAL_WINDOW_PROGRAM="$<TARGET_FILE:minimal_window>")
add_dependencies(startup_bench deckwright minimal_window)
