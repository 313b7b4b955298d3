# Cross-building the 32-bit Windows DLL on Debian with mingw-w64 (i686):
#   cmake --preset windows && cmake --build --preset windows   (build/windows)
# Packages: g++-mingw-w64-i686-posix, and wine + wine32:i386 to run what is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SIEBTIDY_MINGW_TRIPLE i686-w64-mingw32)

# The -posix compilers by name: the plain name may point at the win32 thread
# model, whose libstdc++ has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${SIEBTIDY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SIEBTIDY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SIEBTIDY_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${SIEBTIDY_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${SIEBTIDY_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${SIEBTIDY_MINGW_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_DLLTOOL ${SIEBTIDY_MINGW_TRIPLE}-dlltool CACHE FILEPATH "")

# Headers and libraries of the target only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SIEBTIDY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the Windows programs through Wine.
find_program(SIEBTIDY_WINE wine)
if(SIEBTIDY_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SIEBTIDY_WINE})
endif()
