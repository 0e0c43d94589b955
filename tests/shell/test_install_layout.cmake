# Run as a test: installs the build into a scratch prefix and checks the layout a user gets.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -P check_install_layout.cmake
file(REMOVE_RECURSE "${PREFIX}")
# Under the most permissive umask, so the modes checked below are the install rules' own.
execute_process(COMMAND sh -c "umask 000 && exec \"$0\" --install \"$1\" --prefix \"$2\""
        ${CMAKE_COMMAND} "${BUILD_DIR}" "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(expected lib/deckwright/deckwright lib/deckwright/HAND-M.CUR lib/deckwright/libdeckwright-window.so
        lib/deckwright/libdeckwright-deck.so lib/deckwright/libdeckwright-office.so
        share/applications/example.orvessa.deckwright.desktop share/icons/hicolor/48x48/apps/deckwright.png)
    if(NOT EXISTS "${PREFIX}/${expected}")
        message(FATAL_ERROR "missing after install: ${expected}")
    endif()
endforeach()
file(READ_SYMLINK "${PREFIX}/bin/deckwright" target)
if(NOT target STREQUAL "../lib/deckwright/deckwright")
    message(FATAL_ERROR "bin/deckwright points to '${target}'")
endif()
file(GLOB installed RELATIVE "${PREFIX}/lib/deckwright" "${PREFIX}/lib/deckwright/*")
foreach(name IN LISTS installed)
    if(NOT name MATCHES "^(deckwright|libdeckwright-(window|deck|office)\\.so|HAND-M\\.CUR|marketing_plan\\.pptx?|marketing_plan_light\\.pptx)$")
        message(FATAL_ERROR "not a side file, but installed into the program folder: ${name}")
    endif()
endforeach()
# Nobody but the installer may change what is installed: folders 0755, files 0644, the
# program 0755; links carry no mode of their own.
execute_process(COMMAND find "${PREFIX}" -printf "%m %y %P\\n" OUTPUT_VARIABLE entries RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not list the installation")
endif()
string(REPLACE "\n" ";" entries "${entries}")
foreach(entry IN LISTS entries)
    if(entry STREQUAL "" OR entry MATCHES "^[0-7]+ l ")
        continue()
    endif()
    if(entry MATCHES "^755 d" OR entry MATCHES "^755 f lib/deckwright/deckwright$" OR entry MATCHES "^644 f ")
        continue()
    endif()
    message(FATAL_ERROR "installed with the wrong mode (mode, type, path): ${entry}")
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
