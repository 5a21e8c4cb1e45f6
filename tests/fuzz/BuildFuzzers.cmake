# cmake -DSOURCE=<repo> -DBUILD=<dir> -DCXX=<clang++> -DGUI=ON|OFF -DWERROR=ON|OFF -P BuildFuzzers.cmake
# Configures and builds the clang fuzz build.
if(NOT CXX)
  message("fuzz build skipped: no clang++ found (scripts/setup.sh installs clang-14)")
  return()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -DCMAKE_CXX_COMPILER=${CXX}
          -DCORVEX_BUILD_FUZZ=ON -DCORVEX_BUILD_TESTS=OFF -DCORVEX_BUILD_BENCH=OFF
          -DCORVEX_BUILD_GUI=${GUI} -DCORVEX_WERROR=${WERROR}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  file(REMOVE ${BUILD}/CMakeCache.txt)
  message(FATAL_ERROR "configuring the fuzz build failed")
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target corvex_fuzzers -j ${cores}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzzers failed")
endif()
