# The template builder drives a private headless office; run it by hand to rebuild
# resources/marketing_plan.pptx:  build/bin/build_template resources/marketing_plan.pptx
add_executable(build_template ${CMAKE_CURRENT_LIST_DIR}/build_template.cpp)
target_link_libraries(build_template PRIVATE deckwright_libreoffice deckwright_plan Qt6::Core uno)
