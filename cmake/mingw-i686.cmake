# The 32-bit Windows programs, the ones Banksmith ships. Their tests run under
# 32-bit Wine, where the kernel runs 32-bit programs.
set(BANKSMITH_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
