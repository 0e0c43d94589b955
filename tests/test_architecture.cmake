# Checks the layering that docs/ARCHITECTURE.md describes, by reading the #include lines:
#   - src/generator/ and src/plan/ never include the editor;
#   - nothing under src/ includes test code: no "support/..." header and no header that is only
#     found under tests/;
#   - only src/generator/libreoffice/ includes UNO headers. (The template tool and the test
#     office speak UNO too, but they are not part of the program.)
#   - the presentation-file backend, src/generator/pptx/, uses nothing of the office (no UNO header,
#     nothing of generator/libreoffice/), and only main.cpp and the command line choose it;
#   - only src/spelling/ includes the Hunspell headers, and src/spelling/ includes neither the
#     editor, the generator nor the command line, so the window and the command line share it;
#   - the plan table (src/plan/) and the shell (src/shell/, its window parts apart) include
#     nothing of ours but themselves, so everything else may use them;
#   - the command line includes of the office backend only HeadlessOffice.h and OfficeRun.h, which
#     include no UNO, so the program, which loads the office on demand, need not link it;
#   - the generator, the office backend and the presentation-file backend never include the
#     command line, which chooses among them;
#   - headers under tests/ live in tests/support/ alone, so a test header can never stand in for
#     a program header of the same name.
# Run: cmake -DSOURCE_DIR=<repository> -P test_architecture.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "Give the repository as -DSOURCE_DIR=...")
endif()

set(faults)
set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
set(our_header "^(shell|plan|editor|generator|commandline|spelling)/")
set(uno_header "^(com/sun/star/|cppuhelper/|cppu/|rtl/|osl/|sal/|uno/|typelib/)")

file(GLOB_RECURSE program_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file IN LISTS program_files)
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "${include_line}")
    get_filename_component(folder ${file} DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "${include_line}" ignored "${line}")
        set(header ${CMAKE_MATCH_1})
        if(file MATCHES "^src/(generator|plan)/" AND header MATCHES "^editor/")
            list(APPEND faults "${file} includes the editor: ${header}")
        endif()
        if(header MATCHES "^(support|tests)/")
            list(APPEND faults "${file} includes test code: ${header}")
        elseif(line MATCHES "\"" AND NOT EXISTS ${SOURCE_DIR}/src/${header}
               AND NOT EXISTS ${SOURCE_DIR}/${folder}/${header}
               AND EXISTS ${SOURCE_DIR}/tests/${header})
            list(APPEND faults "${file} includes a header found only under tests/: ${header}")
        endif()
        if(header MATCHES "^(hunspell/)?hunspell\\.(h|hxx)$" AND NOT file MATCHES "^src/spelling/")
            list(APPEND faults "${file} includes Hunspell outside spelling: ${header}")
        endif()
        if(file MATCHES "^src/spelling/" AND header MATCHES "^(editor|generator|commandline)/")
            list(APPEND faults "${file} includes a layer above spelling: ${header}")
        endif()
        if(header MATCHES "${uno_header}" AND NOT file MATCHES "^src/generator/libreoffice/")
            list(APPEND faults "${file} includes a UNO header outside generator/libreoffice: ${header}")
        endif()
        if(file MATCHES "^src/generator/pptx/" AND header MATCHES "^generator/libreoffice/")
            list(APPEND faults "${file} includes the office backend: ${header}")
        endif()
        if(header MATCHES "${our_header}")
            if(file MATCHES "^src/plan/" AND NOT header MATCHES "^plan/")
                list(APPEND faults "${file} is in plan, which includes nothing of ours: ${header}")
            endif()
            if(file MATCHES "^src/shell/[^/]+$" AND NOT header MATCHES "^shell/")
                list(APPEND faults "${file} is in shell, which includes nothing of ours: ${header}")
            endif()
        endif()
        if(file MATCHES "^src/commandline/" AND header MATCHES "^generator/libreoffice/"
           AND NOT header MATCHES "/(HeadlessOffice|OfficeRun)\\.h$")
            list(APPEND faults "${file} includes the office bridge, which the program loads on demand: ${header}")
        endif()
        if(file MATCHES "^src/generator/" AND header MATCHES "^commandline/")
            list(APPEND faults "${file} includes the command line: ${header}")
        endif()
        if(header MATCHES "^generator/pptx/" AND NOT file MATCHES "^src/(main\\.cpp|commandline/|generator/pptx/)")
            list(APPEND faults "${file} includes the presentation-file backend: ${header}")
        endif()
    endforeach()
endforeach()

file(GLOB_RECURSE test_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*.h)
foreach(file IN LISTS test_headers)
    if(NOT file MATCHES "^tests/support/")
        list(APPEND faults "${file} is a test header outside tests/support/")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The layering is broken:\n  ${text}")
endif()
list(LENGTH program_files checked)
message(STATUS "Layering holds in ${checked} program files")
