# The Debian package, built into a folder of the test's own from the finished build.
deckwright_test(e2e_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_package.cpp
    LINK deckwright_e2e_support LABELS package TIMEOUT 600)
add_dependencies(e2e_package deckwright deckwright_documents)
target_compile_definitions(e2e_package PRIVATE DECKWRIGHT_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
    DECKWRIGHT_BUILD_DIR="${CMAKE_BINARY_DIR}" DECKWRIGHT_VERSION="${PROJECT_VERSION}")
