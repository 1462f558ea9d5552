# Builds the core for browsers and Node with Debian's Emscripten (package
# emscripten): cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# emcc runs JavaScript tools with node at link time; they need modules that
# Debian installs under /usr/share/nodejs, where a node from elsewhere (such
# as NodeSource's) does not look.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")

# The web build is what the page ships: optimised, no debug information.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")
endif()
