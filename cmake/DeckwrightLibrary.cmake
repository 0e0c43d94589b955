# deckwright_library(<name> GLOBS <patterns...> LINK <targets...>)
# Every source file matching the patterns belongs to the library; a folder that has no
# sources yet yields an interface library, so dependants link before it is filled.
function(deckwright_library name)
    cmake_parse_arguments(L "" "" "GLOBS;LINK" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${L_GLOBS})
    set(cpp_sources ${sources})
    list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
    if(cpp_sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${L_LINK})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${L_LINK})
    endif()
endfunction()

# deckwright_test(<name> LABEL <unit|gui|office|e2e> LINK <targets...> [SOURCES <files...>]
#                 [USES_OFFICE] [TIMEOUT <s>])
# One test per file: <name>.cpp beside the calling CMakeLists.txt becomes the executable and the
# CTest test <name>, with the class Test<Name> inside. The label says what the test needs:
#   unit    nothing but the build; runs in a moment (`ctest -L unit`)
#   gui     windows, on the caller's display or else Qt's offscreen platform
#   office  an office of the test's own
#   e2e     the built program run as a person would, on a virtual display of its own
# Tests that start an office share one lock, so that only one office runs at a time.
function(deckwright_test name)
    cmake_parse_arguments(T "USES_OFFICE" "LABEL;TIMEOUT" "SOURCES;LINK" ${ARGN})
    if(NOT T_LABEL MATCHES "^(unit|gui|office|e2e)$")
        message(FATAL_ERROR "Test ${name} needs a LABEL of unit, gui, office or e2e")
    endif()
    add_executable(${name} ${name}.cpp ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE deckwright_test_support Qt6::Test ${T_LINK})
    add_test(NAME ${name} COMMAND ${name})
    if(T_USES_OFFICE OR T_LABEL STREQUAL "office")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK office)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${T_LABEL}
        ENVIRONMENT "DECKWRIGHT_PROGRAM_DIR=${DECKWRIGHT_PROGRAM_DIR};DECKWRIGHT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
