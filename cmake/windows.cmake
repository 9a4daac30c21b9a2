# What a Windows build needs beyond the portable CMake files: the header-only
# and source-only dependencies Debian ships for the build machine, the resource
# scripts (made by host-built generators) and Wine to run the tests.
include_guard(GLOBAL)

# CLI11 is header-only: its Debian headers serve any compiler. Only the CLI/
# folder is exposed, never the build machine's own /usr/include.
find_path(VLK_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(vlk_cli11_shim ${PROJECT_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${vlk_cli11_shim})
file(CREATE_LINK ${VLK_CLI11_INCLUDE}/CLI ${vlk_cli11_shim}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${vlk_cli11_shim})
# find_package(CLI11) in the folders below meets the target above and keeps it.
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "CLI11's package files" FORCE)

if(VLK_BUILD_TESTS)
  # GoogleTest from the sources Debian ships (package googletest), built with
  # the cross compiler; its GTest:: targets are what find_package(GTest) then finds.
  set(VLK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  if(NOT EXISTS ${VLK_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${VLK_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VLK_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(vlk_gtest_config ${PROJECT_BINARY_DIR}/gtest-config)
  file(WRITE ${vlk_gtest_config}/GTestConfig.cmake
       "# The GTest:: targets are built from source in this build (cmake/windows.cmake).\n")
  set(GTest_DIR ${vlk_gtest_config} CACHE PATH "GTest's package files" FORCE)
endif()

# Programs the build runs on the build machine (the resource-script generator)
# and the Linux programs the tests compare with, built by the host compiler in
# a build folder of their own, or taken from another cross build's
# (VLK_HOST_TOOLS, e.g. build-win/host/bin for the 32-bit build).
set(VLK_HOST_TOOLS "" CACHE PATH "A folder with the host-built tools of another build, used instead of building them")
set(vlk_host_programs vlkconv-rcgen vlk2csv vlk2png vlkgen)
if(VLK_HOST_TOOLS)
  set(VLK_HOST_BIN ${VLK_HOST_TOOLS})
  add_custom_target(vlk-host-tools)
else()
  include(ExternalProject)
  set(VLK_HOST_BIN ${PROJECT_BINARY_DIR}/host/bin)
  list(TRANSFORM vlk_host_programs PREPEND ${VLK_HOST_BIN}/ OUTPUT_VARIABLE vlk_host_files)
  ExternalProject_Add(vlk-host-tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/host
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVLK_BUILD_UI=OFF -DVLK_BUILD_TESTS=OFF -DVLK_BUILD_BENCH=OFF
               -DVLK_BUILD_MAN=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${vlk_host_programs}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${vlk_host_files}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()

enable_language(RC)

# Tests run under Wine, in a prefix of the build's own (tools/test-windows.sh
# initialises it): CTest puts this wrapper before every Windows program.
find_program(VLK_WINE NAMES wine wine64)
if(VLK_WINE)
  set(VLK_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
  file(WRITE ${PROJECT_BINARY_DIR}/wine-run
"#!/bin/sh
# Runs a Windows program of this build under Wine, in the build's own prefix.
export WINEPREFIX=\"${VLK_WINEPREFIX}\" WINEDEBUG=\"\${WINEDEBUG:--all}\"
exec \"${VLK_WINE}\" \"$@\"
")
  file(CHMOD ${PROJECT_BINARY_DIR}/wine-run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  # Listing a suite's tests starts Wine: do it when CTest runs, not at every build.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
