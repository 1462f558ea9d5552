# Shared by the MinGW-w64 toolchain files: cross-builds the Windows programs
# for BANKSMITH_MINGW_PROCESSOR (i686 or x86_64) and runs them, tests
# included, under the Wine that runs that architecture.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${BANKSMITH_MINGW_PROCESSOR})
set(triplet ${BANKSMITH_MINGW_PROCESSOR}-w64-mingw32)

# The posix flavour: GoogleTest needs std::mutex, which the win32 one lacks.
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No compiler run-time DLL beside the programs: everything links statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

if(BANKSMITH_MINGW_PROCESSOR STREQUAL "x86_64")
  set(wine_arch win64)
else()
  set(wine_arch win32)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${wine_arch})
