# Cross-builds the Windows (x86-64) programs and their tests with Debian's mingw-w64:
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The POSIX-thread flavour of the compilers, whose libstdc++ has std::thread and std::mutex.
# Everything is linked statically (libgcc, libstdc++, winpthread): an .exe needs only the DLLs
# of Windows itself, and runs under Wine as it is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEVOZI_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VEVOZI_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEVOZI_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VEVOZI_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEVOZI_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# A release's programs without their symbols (the zip's vevozi-read.exe: a third of the size).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)

# Test programs that CMake or CTest run (gtest_discover_tests, add_test) run under Wine.
find_program(VEVOZI_WINE wine)
if(VEVOZI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VEVOZI_WINE})
endif()
