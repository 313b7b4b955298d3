# The 32-bit Windows DLL, the library's own form (preset windows, build/windows):
#   cmake --preset windows && cmake --build --preset windows
# Packages: g++-mingw-w64-i686-posix, and wine + wine32:i386 to run what is built.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SQLGLEAN_MINGW_TRIPLE i686-w64-mingw32)
set(SQLGLEAN_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
