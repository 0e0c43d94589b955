# Checks which shared libraries the program and its deck library load (ldd, with everything they
# pull in), as docs/ARCHITECTURE.md describes: the program itself loads no window, no text layout,
# no office bridge and no spelling library; the deck library no window, office bridge or spelling.
# Run: cmake -DPROGRAM_DIR=<folder of the built program> -P test_program_libraries.cmake
set(faults)
foreach(entry IN ITEMS "deckwright|Qt6Gui|Qt6Widgets|uno_|hunspell|fontconfig"
                       "libdeckwright-deck.so|Qt6Widgets|uno_|hunspell")
    string(REPLACE "|" ";" parts "${entry}")
    list(POP_FRONT parts file)
    string(REPLACE ";" "|" forbidden "${parts}")
    execute_process(COMMAND ldd "${PROGRAM_DIR}/${file}" OUTPUT_VARIABLE loaded RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND faults "ldd ${file} failed")
        continue()
    endif()
    string(REPLACE "\n" ";" loaded "${loaded}")
    foreach(line IN LISTS loaded)
        if(line MATCHES "lib(${forbidden})[^ ]*")
            list(APPEND faults "${file} loads ${CMAKE_MATCH_0}")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "${text}")
endif()
