# The same sources built for 64-bit Windows (preset windows64, build/windows64),
# so that the host tests run under 64-bit Wine on machines that cannot run
# 32-bit programs. Hosts get the 32-bit DLL; this build only tests it.
# Packages: g++-mingw-w64-x86-64-posix, and wine + wine64 to run what is built.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SQLGLEAN_MINGW_TRIPLE x86_64-w64-mingw32)
set(SQLGLEAN_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
