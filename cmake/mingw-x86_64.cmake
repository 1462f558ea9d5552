# The 64-bit Windows programs: shipped beside the 32-bit ones, and the build
# whose tests run under 64-bit Wine on machines that run no 32-bit program.
set(BANKSMITH_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
