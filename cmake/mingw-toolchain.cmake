# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix thread
# model: std::thread and std::mutex need it). The dependencies come from
# cmake/mingw/deps.sh, installed under VORN_MINGW_DEPS; test programs run
# under Wine through tests/mingw/wine.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_vorn_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_vorn_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_vorn_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_vorn_triple}-windres)

# try_compile projects read this file again: pass the prefix on to them.
if(NOT VORN_MINGW_DEPS AND DEFINED ENV{VORN_MINGW_DEPS})
  set(VORN_MINGW_DEPS $ENV{VORN_MINGW_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_MINGW_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${_vorn_triple} ${VORN_MINGW_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime (libstdc++, libgcc, winpthreads) goes into every binary, so the
# DLLs and programs need nothing beside them but each other and Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/mingw/wine.sh)
