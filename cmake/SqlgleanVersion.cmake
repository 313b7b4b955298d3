# One version for the library, the command line and (later) the DLL's resource.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${CMAKE_BINARY_DIR}/generated/sqlglean/version.h @ONLY)
add_library(sqlglean_version INTERFACE)
target_include_directories(sqlglean_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
