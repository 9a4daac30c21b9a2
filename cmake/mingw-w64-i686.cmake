# Cross-builds for 32-bit Windows with Debian's MinGW-w64.
#   cmake -S . -B build-win-x86 -G Ninja --toolchain cmake/mingw-w64-i686.cmake -DVLK_BUILD_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VLK_MINGW_TRIPLET i686-w64-mingw32)
# SSE2 arithmetic, as on x64: x87's wider intermediates would round means and
# pictures differently from the other builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
