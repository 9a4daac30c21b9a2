# Cross-builds for 32-bit Windows with Debian's MinGW-w64.
#   cmake -S . -B build-win-x86 -G Ninja --toolchain cmake/mingw-w64-i686.cmake -DVLK_BUILD_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VLK_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
