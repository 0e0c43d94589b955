# DECKWRIGHT_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize runs the tests of such a build). Kept in a build folder of its own: the
# instrumented program is several times slower and larger than the one that is shipped.
option(DECKWRIGHT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(DECKWRIGHT_SANITIZE)
    # Frame pointers and line tables give whole stacks with lines in the reports; undefined
    # behaviour ends the process at once, as a memory fault does, so no report can be lost in the
    # output of a passing test.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=address,undefined)
endif()

# The office's bridge builds the vtables of its proxy objects at run time, so every call through
# a UNO reference looks to UBSan's vptr check like a call on an object of the wrong type: all of
# its reports there are false. The check is turned off for the code that includes UNO headers
# only: the library of src/generator/libreoffice, the test office and everything that includes
# its header (an inline function of the UNO headers, such as the release callback the office's
# runtime calls, may be taken from any object file that holds a copy), the office tests and the
# template tool. It stays on everywhere else.
function(deckwright_exempt_uno_layer_from_vptr)
    if(NOT DECKWRIGHT_SANITIZE)
        return()
    endif()
    target_compile_options(deckwright_libreoffice PRIVATE -fno-sanitize=vptr)
    if(NOT DECKWRIGHT_BUILD_TESTS)
        return()
    endif()
    target_compile_options(deckwright_test_office PUBLIC -fno-sanitize=vptr)
    get_property(office_tests DIRECTORY ${PROJECT_SOURCE_DIR}/tests/generator/libreoffice
        PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS office_tests ITEMS build_template)
        target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
    endforeach()
endfunction()
