# Cross build of the Windows edition with MinGW-w64 (64-bit, posix threads):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZEPHRANT_MINGW_PREFIX x86_64-w64-mingw32)
# The posix flavour: the win32 one lacks std::thread and friends in GCC 12.
set(CMAKE_C_COMPILER ${ZEPHRANT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEPHRANT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEPHRANT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZEPHRANT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Unicode throughout: the W functions by default. A program entered through
# wWinMain or wmain also links with -municode (gtest_main's plain main does not).
set(CMAKE_CXX_FLAGS_INIT "-DUNICODE -D_UNICODE")
set(CMAKE_C_FLAGS_INIT "-DUNICODE -D_UNICODE")
# One self-contained file per executable: no libstdc++, libgcc or winpthread
# DLLs beside it (without them Wine ends the program with code 53).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
