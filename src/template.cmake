# The template travels beside the program, where the generator looks for it.
add_custom_command(
    OUTPUT ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan.pptx
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/resources/marketing_plan.pptx
            ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan.pptx
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/marketing_plan.pptx
    COMMENT "Copying the presentation template beside the program"
    VERBATIM)
add_custom_target(deckwright_template ALL DEPENDS ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan.pptx)
add_dependencies(deckwright deckwright_template)
