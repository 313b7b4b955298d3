# Cross-building the Windows DLL on Debian with mingw-w64. Included by
# mingw-i686.cmake (the 32-bit DLL, preset windows) and mingw-x86_64.cmake
# (the same sources for 64-bit Windows, preset windows64), which set
# SQLGLEAN_MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR and SQLGLEAN_WINE_LOADER.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers by name: the plain name may point at the win32 thread
# model, whose libstdc++ has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${SQLGLEAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SQLGLEAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SQLGLEAN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${SQLGLEAN_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SQLGLEAN_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${SQLGLEAN_MINGW_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${SQLGLEAN_MINGW_TRIPLE}-dlltool CACHE FILEPATH "")

# Headers and libraries of the target only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SQLGLEAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the Windows programs through Wine's loader for the build's
# width: Debian's `wine` prefers the 32-bit loader wherever it is installed.
find_program(SQLGLEAN_WINE NAMES ${SQLGLEAN_WINE_LOADER} PATHS /usr/lib/wine NO_CACHE)
if(SQLGLEAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SQLGLEAN_WINE})
endif()
