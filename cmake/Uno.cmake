# The office's C++ type headers are not packaged; cppumaker generates them from the office's
# type libraries at build time. Only src/generator/libreoffice and its tests link target `uno`.
set(LIBREOFFICE_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice program folder")
set(LIBREOFFICE_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "LibreOffice SDK folder")
set(UNO_HEADER_DIR ${CMAKE_BINARY_DIR}/uno-headers)

find_program(CPPUMAKER cppumaker HINTS ${LIBREOFFICE_SDK_DIR}/bin REQUIRED)
add_custom_command(
    OUTPUT ${UNO_HEADER_DIR}/.generated
    COMMAND ${CPPUMAKER} -Gc -O${UNO_HEADER_DIR}
            ${LIBREOFFICE_PROGRAM_DIR}/types.rdb ${LIBREOFFICE_PROGRAM_DIR}/types/offapi.rdb
    COMMAND ${CMAKE_COMMAND} -E touch ${UNO_HEADER_DIR}/.generated
    COMMENT "Generating UNO type headers"
    VERBATIM)
add_custom_target(uno_headers DEPENDS ${UNO_HEADER_DIR}/.generated)

add_library(uno INTERFACE)
add_dependencies(uno uno_headers)
target_include_directories(uno SYSTEM INTERFACE ${UNO_HEADER_DIR} /usr/include/libreoffice)
target_compile_definitions(uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_directories(uno INTERFACE ${LIBREOFFICE_SDK_DIR}/lib ${LIBREOFFICE_PROGRAM_DIR})
target_link_libraries(uno INTERFACE uno_cppuhelpergcc3 uno_cppu uno_sal)
target_link_options(uno INTERFACE "LINKER:-rpath,${LIBREOFFICE_PROGRAM_DIR}")
