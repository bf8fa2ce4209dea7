# Windows programs built on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix)
# and run under Wine (wine64): the core tests' check of the Windows C runtime
# on a machine without Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix flavour: std::thread and std::mutex through winpthreads.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libstdc++, libgcc and winpthreads linked in: Wine needs no DLL of
# mingw's beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest_discover_tests run the programs through Wine (wine64's
# loader, which is not on PATH), with a prefix of the build tree's own (made
# on the first run) and without Wine's debug chatter. Wine's Mono and Gecko
# installers are not wanted.
set(ZCLIENT_WINE_ENV WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
                     WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env ${ZCLIENT_WINE_ENV} /usr/lib/wine/wine64)
# The tests keep one wineserver for the whole run (tests/CMakeLists.txt).
set(ZCLIENT_WINESERVER /usr/lib/wine/wineserver64)
