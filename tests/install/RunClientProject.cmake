# Builds and runs a small client project of Corvex.
#
#   MODE=install       install CORVEX_BUILD_DIR into WORK_DIR/prefix, then build
#                      PROJECT_DIR against it with find_package(Corvex)
#   MODE=subdirectory  build PROJECT_DIR, which adds CORVEX_SOURCE_DIR with
#                      add_subdirectory()
#
# The client's build directory WORK_DIR/build is kept between runs.
# CLIENT_FLAGS, when set, are the compiler and linker flags of the client.
cmake_minimum_required(VERSION 3.22)

foreach(var MODE PROJECT_DIR WORK_DIR GENERATOR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "RunClientProject.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT CONFIG)
  set(CONFIG Release)
endif()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
if(NOT jobs OR jobs LESS 1)
  set(jobs 4)
endif()

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}): ${ARGN}")
  endif()
endfunction()

set(client_args -DCMAKE_BUILD_TYPE=${CONFIG})
if(CXX_COMPILER)
  list(APPEND client_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
# Compiler flags that the client and the Corvex it builds or links share
# (a sanitizer build's).
if(CLIENT_FLAGS)
  list(APPEND client_args "-DCMAKE_CXX_FLAGS=${CLIENT_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${CLIENT_FLAGS}")
endif()

if(MODE STREQUAL "install")
  # A fresh prefix each run, so a header or file the install rules forget
  # cannot be found left over from an earlier run.
  set(prefix ${WORK_DIR}/prefix)
  file(REMOVE_RECURSE ${prefix})
  run_step("Installing the Corvex build"
    ${CMAKE_COMMAND} --install ${CORVEX_BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

  foreach(required
      include/corvex/surface/Corvex.h
      include/corvex/toolkit/graphics/Bitmap.h
      include/corvex/toolkit/graphics/Types.h)
    if(NOT EXISTS ${prefix}/${required})
      message(FATAL_ERROR "The install is missing ${required}")
    endif()
  endforeach()
  foreach(internal
      include/corvex/toolkit/graphics/FileReplace.h
      include/corvex/toolkit/graphics/FileLock.h
      include/corvex/toolkit/graphics/RegularFile.h
      include/corvex/toolkit/graphics/Checked.h)
    if(EXISTS ${prefix}/${internal})
      message(FATAL_ERROR "The install holds the internal header ${internal}")
    endif()
  endforeach()
  file(GLOB_RECURSE config_files ${prefix}/*/CorvexConfig.cmake ${prefix}/*/CorvexConfigVersion.cmake)
  list(LENGTH config_files config_count)
  if(NOT config_count EQUAL 2)
    message(FATAL_ERROR "The install has no CorvexConfig.cmake and CorvexConfigVersion.cmake: ${config_files}")
  endif()
  if(EXPECT_EXERCISER AND NOT EXISTS ${prefix}/bin/corvex-exerciser)
    message(FATAL_ERROR "The install is missing bin/corvex-exerciser")
  endif()
  # A build with the Qt layers exports the image library, which the client
  # then loads a PNG file through.
  file(GLOB_RECURSE imageio_targets ${prefix}/*/CorvexTargets.cmake)
  file(STRINGS "${imageio_targets}" imageio_lines REGEX "Corvex::imageio")
  if(EXPECT_EXERCISER AND NOT imageio_lines)
    message(FATAL_ERROR "The install does not export Corvex::imageio")
  endif()

  list(APPEND client_args -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
elseif(MODE STREQUAL "subdirectory")
  if(NOT CORVEX_SOURCE_DIR)
    message(FATAL_ERROR "RunClientProject.cmake: CORVEX_SOURCE_DIR is not set")
  endif()
  list(APPEND client_args -DCORVEX_SOURCE_DIR=${CORVEX_SOURCE_DIR})
else()
  message(FATAL_ERROR "RunClientProject.cmake: unknown MODE '${MODE}'")
endif()

set(build ${WORK_DIR}/build)
run_step("Configuring ${PROJECT_DIR}"
  ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build} -G ${GENERATOR} ${client_args})
run_step("Building ${PROJECT_DIR}"
  ${CMAKE_COMMAND} --build ${build} --config ${CONFIG} -j ${jobs})

find_program(client_exe corvex_client PATHS ${build} ${build}/${CONFIG} NO_DEFAULT_PATH REQUIRED)
run_step("Running the client" ${client_exe})
