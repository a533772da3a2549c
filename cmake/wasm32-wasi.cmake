# WebAssembly for the web page: wasm32-wasi with Debian's clang-14 and lld-14,
# wasi-libc, libc++ and libc++abi for wasm32 (libc++-14-dev-wasm32,
# libc++abi-14-dev-wasm32) and the compiler's builtins for it
# (libclang-rt-14-dev-wasm32); scripts/packages-web.txt lists them.
#   cmake --preset wasm
# (SOFTBODY_HOST_LIBS=OFF: no libpng, giflib or SDL2, no tests or tools.)
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake 3.25 knows no WASI platform: Platform/WASI.cmake beside this file.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian installs wasi-libc and libc++ for wasm32 by multiarch name under
# /usr/include and /usr/lib rather than in a sysroot of their own, and the
# driver then also searches the host's /usr/include.  The host's headers
# are taken off the path, so that a header wasi-libc lacks is reported
# missing instead of being found among glibc's: libc++ first, then the
# compiler's own headers, then wasi-libc's.  Ahead of them all, the
# <filesystem> of the web front end (libc++ here is built without it).
set(WASI_INCLUDE /usr/include/wasm32-wasi)
set(WASI_FILESYSTEM ${CMAKE_CURRENT_LIST_DIR}/../src/frontend/web/wasi_include)
cmake_path(NORMAL_PATH WASI_FILESYSTEM)
# sig_atomic_t and the signal numbers come from wasi-libc's signal
# emulation headers; nothing calls signal() or raise().
#
# No exceptions: libc++ and libc++abi for wasm32 are built without them
# (there is no __cxa_throw to link), and with them on, libc++'s inline
# throws (a vector's length_error, ...) would need it; without them the
# library aborts there instead.
set(CMAKE_CXX_FLAGS_INIT
  "-fno-exceptions -nostdlibinc -isystem ${WASI_FILESYSTEM} -isystem ${WASI_INCLUDE}/c++/v1 -idirafter ${WASI_INCLUDE} -D_WASI_EMULATED_SIGNAL")
# The compile flags reach the link line too, where the include ones mean
# nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
