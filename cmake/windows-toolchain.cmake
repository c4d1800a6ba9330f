# Cross-building for Windows x86_64 with MinGW-w64 (tools/build-windows). The tests run
# under Wine, in a Wine prefix of the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KLOV_WINDOWS_HOST x86_64-w64-mingw32)
# The posix-thread compilers: the win32-thread ones have no std::mutex.
set(CMAKE_C_COMPILER ${KLOV_WINDOWS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KLOV_WINDOWS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KLOV_WINDOWS_HOST}-windres)
# SDL 1.2 and libmikmod as tools/build-windows built them.
if(NOT KLOV_WINDOWS_DEPS)
  set(KLOV_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${KLOV_WINDOWS_HOST} ${KLOV_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${KLOV_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Everything static: the programs need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_CROSSCOMPILING_EMULATOR
  env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
