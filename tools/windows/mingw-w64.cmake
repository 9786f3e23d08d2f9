# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix compilers: std::thread and
# std::mutex need its winpthreads threading model).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=tools/windows/mingw-w64.cmake -DKORVEL_WIN_DEPS=PREFIX ...
#
# PREFIX is the folder tools/windows/build_deps.sh prints: the Windows libraries are looked for there
# and only there (never in the Linux system's folders).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVEL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVEL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVEL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVEL_MINGW}-windres)

# try_compile projects read the toolchain again without the cache: the environment carries the prefix.
if(KORVEL_WIN_DEPS)
  set(ENV{KORVEL_WIN_DEPS} "${KORVEL_WIN_DEPS}")
elseif(DEFINED ENV{KORVEL_WIN_DEPS})
  set(KORVEL_WIN_DEPS "$ENV{KORVEL_WIN_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KORVEL_MINGW} ${KORVEL_WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(KORVEL_WIN_DEPS)
  list(APPEND CMAKE_PREFIX_PATH ${KORVEL_WIN_DEPS})
  # pkg-config reads the prefix's .pc files alone, with their paths as written.
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVEL_WIN_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(OPENSSL_ROOT_DIR ${KORVEL_WIN_DEPS})
endif()
