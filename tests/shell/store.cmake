# A second program that shares the store with the tests, writing and being killed.
add_executable(store_writer store_writer.cpp StoreTestValue.cpp StoreTestValue.h)
set_target_properties(store_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(store_writer PRIVATE deckwright_shell)

deckwright_test(tst_SettingsStore SOURCES tst_SettingsStore.cpp LINK deckwright_shell TIMEOUT 120)

deckwright_test(tst_SettingsStoreSharing
    SOURCES tst_SettingsStoreSharing.cpp StoreTestValue.cpp StoreTestValue.h
    LINK deckwright_shell TIMEOUT 180)
add_dependencies(tst_SettingsStoreSharing store_writer)
target_compile_definitions(tst_SettingsStoreSharing
    PRIVATE STORE_WRITER_PATH="$<TARGET_FILE:store_writer>")
