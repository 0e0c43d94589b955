# What a Debian installation adds to the program folder, the command, the desktop entry and the
# icons: the software-centre description, the manual page, the package's copyright and changelog
# and its lintian overrides. `cpack` (run by scripts/package) turns all installed files into
# deckwright_<version>_<arch>.deb.

# The desktop entry and the software-centre description share one reverse-DNS name of the maker's
# domain; desktops match the running window to both through it.
set(DECKWRIGHT_APP_ID example.orvessa.deckwright)
set(DECKWRIGHT_MAINTAINER "Orvessa <deckwright@orvessa.example>")
set(DECKWRIGHT_REPOSITORY_URL https://git.orvessa.example/deckwright)
# The day this version was released; the software centre and the changelog show it.
set(DECKWRIGHT_RELEASE_DATE 2026-12-08)

# Every symbol is bound at start, so the loader can make the whole relocation table read-only.
target_link_options(deckwright PRIVATE "LINKER:-z,now")

set(packaging_dir ${PROJECT_SOURCE_DIR}/resources/packaging)
set(generated_dir ${CMAKE_BINARY_DIR}/packaging)

configure_file(${packaging_dir}/metainfo.xml.in ${generated_dir}/${DECKWRIGHT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated_dir}/${DECKWRIGHT_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# The changelog and the manual page carry the release date in their own formats.
execute_process(COMMAND env LC_ALL=C date -u -R -d "${DECKWRIGHT_RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE DECKWRIGHT_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND env LC_ALL=C date -u -d "${DECKWRIGHT_RELEASE_DATE}" "+%B %Y"
    OUTPUT_VARIABLE DECKWRIGHT_RELEASE_MONTH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${packaging_dir}/changelog.in ${generated_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/deckwright.1.in ${generated_dir}/deckwright.1 @ONLY)

# Debian keeps manual pages and changelogs compressed at the highest level and without a time
# stamp, so that the same sources always give the same package.
find_program(GZIP_COMMAND gzip REQUIRED)
foreach(document IN ITEMS ${generated_dir}/deckwright.1 ${generated_dir}/changelog)
    get_filename_component(document_name ${document} NAME)
    add_custom_command(
        OUTPUT ${generated_dir}/${document_name}.gz
        COMMAND ${GZIP_COMMAND} -9 -n -c ${document} > ${generated_dir}/${document_name}.gz
        DEPENDS ${document}
        VERBATIM)
    list(APPEND compressed_documents ${generated_dir}/${document_name}.gz)
endforeach()
add_custom_target(deckwright_documents ALL DEPENDS ${compressed_documents})
install(FILES ${generated_dir}/deckwright.1.gz DESTINATION share/man/man1)
install(FILES ${generated_dir}/changelog.gz ${packaging_dir}/copyright DESTINATION share/doc/deckwright)
install(FILES ${packaging_dir}/lintian-overrides DESTINATION share/lintian/overrides RENAME deckwright)
# The plan file's format, for users who write plans in their own editor, and the guide to a
# template of one's own.
install(FILES ${PROJECT_SOURCE_DIR}/docs/plan-format.md ${PROJECT_SOURCE_DIR}/docs/own-template.md
    DESTINATION share/doc/deckwright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME deckwright)
set(CPACK_PACKAGE_VENDOR Orvessa)
set(CPACK_PACKAGE_CONTACT "${DECKWRIGHT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DECKWRIGHT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Debian files office suites, LibreOffice's own packages among them, under "editors".
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps (Qt, SQLite, and libzip and pugixml,
# which write .pptx decks without an office); the office it drives and the fonts its window is
# drawn with, and its decks' text is fitted with, are used without being linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-impress, fonts-liberation2")
# The spelling library is loaded by name when a check spells (src/spelling/), not linked, so
# dpkg-shlibdeps cannot see it: the package that holds it is named here.
get_filename_component(hunspell_file ${HUNSPELL_LIBRARY} REALPATH)
execute_process(COMMAND dpkg-query -S ${hunspell_file} OUTPUT_VARIABLE hunspell_owner RESULT_VARIABLE result
    ERROR_QUIET)
string(REGEX MATCH "^[^:]+" hunspell_package "${hunspell_owner}")
if(result EQUAL 0 AND hunspell_package)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${hunspell_package}")
else()
    message(WARNING "No Debian package found for ${hunspell_file}; the package will not depend on it")
endif()
# Qt's Wayland plugin: without it the window runs through XWayland on a Wayland desktop (Debian's
# GNOME among them) and Qt warns about it at every start. X11 desktops do not need it.
# The spelling library comes through dpkg-shlibdeps; a dictionary is only recommended, since
# without one the program works and nothing is underlined.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, hunspell-en-us")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
file(READ ${packaging_dir}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFolderModes.cmake)
include(CPack)
