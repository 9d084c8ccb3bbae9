# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
# Debian builds the compiler in two thread models. The win32 one (x86_64-w64-mingw32-g++ by default)
# has no std::thread, std::jthread, std::mutex or std::condition_variable in GCC 12, and the study
# needs all four; the posix one implements them on winpthreads, which -static links into the
# program, so the programs still need no DLL beyond those that every Windows has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The build machine's CMake packages describe the build machine's libraries.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
