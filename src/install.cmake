# `cmake --install` lays out a program folder <prefix>/lib/deckwright holding the program, the
# private libraries it loads and its side files, a command <prefix>/bin/deckwright that is a link to the program (the
# program finds its side files beside its real path), a desktop entry and the icon.
set(DECKWRIGHT_INSTALL_PROGRAM_DIR lib/deckwright)

install(TARGETS deckwright RUNTIME DESTINATION ${DECKWRIGHT_INSTALL_PROGRAM_DIR})
# The private libraries the program loads on demand lie beside it, where it looks for them. Those
# that speak to the office keep the build's search path for the office's libraries, which
# installing would strip.
set_target_properties(deckwright_window_library deckwright_office_library PROPERTIES
    INSTALL_RPATH ${LIBREOFFICE_PROGRAM_DIR})
install(TARGETS ${DECKWRIGHT_PRIVATE_LIBRARIES} LIBRARY DESTINATION ${DECKWRIGHT_INSTALL_PROGRAM_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Side files are picked by name from the build's program folder, which also holds the
# tools and test helpers that do not belong in an installation. Each is optional.
install(FILES
        ${DECKWRIGHT_PROGRAM_DIR}/HAND-M.CUR
        ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan.pptx
        ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan_light.pptx
        ${DECKWRIGHT_PROGRAM_DIR}/marketing_plan.ppt
    DESTINATION ${DECKWRIGHT_INSTALL_PROGRAM_DIR}
    OPTIONAL)

# Made by an install rule rather than by the code below, so it gets the installed folders' mode.
install(DIRECTORY DESTINATION bin)
install(CODE [[
    set(bin_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
    file(REMOVE "${bin_dir}/deckwright")
    file(CREATE_LINK ../lib/deckwright/deckwright "${bin_dir}/deckwright" SYMBOLIC)
    message(STATUS "Installing: ${bin_dir}/deckwright -> ../lib/deckwright/deckwright")
]])

install(FILES ${PROJECT_SOURCE_DIR}/resources/example.orvessa.deckwright.desktop DESTINATION share/applications)
foreach(size IN LISTS DECKWRIGHT_ICON_SIZES)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/deckwright-${size}.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME deckwright.png)
endforeach()
