# Cross toolchain: 32-bit Windows (PE32, i686) with mingw-w64, tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAPEWRIGHT_MINGW_PREFIX i686-w64-mingw32)
# The -posix compilers: the win32-thread flavour has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${TAPEWRIGHT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAPEWRIGHT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAPEWRIGHT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAPEWRIGHT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime, so an executable needs only the DLLs every Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest and custom commands run the test programs through Wine.
find_program(TAPEWRIGHT_WINE NAMES wine wine-stable wine32 PATHS /usr/lib/wine)
if(TAPEWRIGHT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAPEWRIGHT_WINE})
endif()
