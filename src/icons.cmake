# The program icon is built into the window library, so every window that needs it has it
# without a file beside the program; the desktop entry uses the same pictures once installed.
set(DECKWRIGHT_ICON_SIZES 16 24 32 48 64 128 256)
set(DECKWRIGHT_ICON_FILES)
foreach(size IN LISTS DECKWRIGHT_ICON_SIZES)
    list(APPEND DECKWRIGHT_ICON_FILES ${PROJECT_SOURCE_DIR}/resources/icons/deckwright-${size}.png)
endforeach()
qt_add_resources(deckwright_shell_ui deckwright_icons
    PREFIX /deckwright
    BASE ${PROJECT_SOURCE_DIR}/resources
    FILES ${DECKWRIGHT_ICON_FILES})
