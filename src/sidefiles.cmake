# Side files the program looks for beside itself are copied into the program folder at build
# time, so a built program behaves like an installed one.
set(DECKWRIGHT_SIDE_FILES ${PROJECT_SOURCE_DIR}/resources/HAND-M.CUR)
set(deckwright_copied_side_files)
foreach(side_file IN LISTS DECKWRIGHT_SIDE_FILES)
    get_filename_component(side_file_name ${side_file} NAME)
    add_custom_command(
        OUTPUT ${DECKWRIGHT_PROGRAM_DIR}/${side_file_name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${side_file} ${DECKWRIGHT_PROGRAM_DIR}/${side_file_name}
        DEPENDS ${side_file}
        VERBATIM)
    list(APPEND deckwright_copied_side_files ${DECKWRIGHT_PROGRAM_DIR}/${side_file_name})
endforeach()
add_custom_target(deckwright_side_files ALL DEPENDS ${deckwright_copied_side_files})
add_dependencies(deckwright deckwright_side_files)
