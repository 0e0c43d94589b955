# Deckwright draws its own cursor, icon and sample splash picture. The tools are built with
# everything else; `cmake --build <dir> --target artwork` redraws the files under resources/,
# which are committed so that a build never depends on drawing them.
add_executable(make_hand_cursor ${CMAKE_CURRENT_LIST_DIR}/make_hand_cursor.cpp)
target_link_libraries(make_hand_cursor PRIVATE Qt6::Gui)
add_executable(make_program_art ${CMAKE_CURRENT_LIST_DIR}/make_program_art.cpp)
target_link_libraries(make_program_art PRIVATE Qt6::Gui)

add_custom_target(artwork
    COMMAND make_hand_cursor ${PROJECT_SOURCE_DIR}/resources/HAND-M.CUR
    COMMAND make_program_art ${PROJECT_SOURCE_DIR}/resources/icons
            ${PROJECT_SOURCE_DIR}/resources/samples/Splash/deckwright-splash.png
    COMMENT "Drawing the cursor, icons and sample splash picture into resources/"
    VERBATIM)
