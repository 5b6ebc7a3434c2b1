# Cross-compiling the whole player for 64-bit Windows, its window included,
# with Debian's mingw-w64 compiler (its posix variant: only that one has
# std::thread and std::mutex). Qt comes from scripts/build-windows-deps.sh,
# which builds its libraries with this file too:
#   -DVELMO_WINDOWS_DEPS=$(scripts/build-windows-deps.sh --print-prefix)
# Qt's host tools (moc, rcc, uic) are Debian's own Qt for Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Kept for the compiler checks CMake runs in projects of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMO_WINDOWS_DEPS)
if(NOT VELMO_WINDOWS_DEPS AND DEFINED ENV{VELMO_WINDOWS_DEPS})
  set(VELMO_WINDOWS_DEPS "$ENV{VELMO_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELMO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime is shared, unlike the lower layers' test build
# (mingw-w64-x86_64.cmake): Qt's DLLs and the program pass C++ objects to each
# other and must share one libstdc++-6.dll, which ships beside the program with
# libgcc_s_seh-1.dll and libwinpthread-1.dll.

# Qt's host tools: Debian's Qt, of the same version as the one built for Windows.
set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Qt for the build machine's CMake files")
