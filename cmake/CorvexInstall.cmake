# Install rules: the exerciser, the Corvex libraries with their headers, and
# a CMake package, so that another project can
#
#   find_package(Corvex REQUIRED)
#   target_link_libraries(app PRIVATE Corvex::corvex)
#
# and write #include "surface/Corvex.h". The headers keep their folder layout
# under include/corvex, which is the INSTALL_INTERFACE include directory of
# both library targets.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CORVEX_INSTALL_INCLUDEDIR include/corvex)
set(CORVEX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Corvex)

foreach(program corvex-exerciser corvex-render)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
  endif()
endforeach()

# corvex links toolkit_graphics publicly, so both go into one export set;
# corvex_script (Corvex::script) builds on corvex; so does the image library
# (Corvex::imageio), whose linking installs the picture reader that
# TBitmap::LoadFromFile calls.
set(_corvex_exported_libraries "")
foreach(lib toolkit_graphics corvex corvex_script toolkit_imageio)
  if(TARGET ${lib})
    list(APPEND _corvex_exported_libraries ${lib})
  endif()
endforeach()

install(TARGETS ${_corvex_exported_libraries}
  EXPORT CorvexTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CORVEX_INSTALL_INCLUDEDIR})

# Only the toolkit headers that the installed headers and their users
# need; the file helpers, the checked arithmetic and the extended type are
# the libraries' own.
if(TARGET toolkit_graphics)
  install(FILES
      ${CORVEX_ROOT}/toolkit/graphics/Bitmap.h
      ${CORVEX_ROOT}/toolkit/graphics/Canvas.h
      ${CORVEX_ROOT}/toolkit/graphics/Exceptions.h
      ${CORVEX_ROOT}/toolkit/graphics/Types.h
    DESTINATION ${CORVEX_INSTALL_INCLUDEDIR}/toolkit/graphics
    COMPONENT Development)
endif()
if(TARGET toolkit_imageio)
  install(FILES ${CORVEX_ROOT}/toolkit/imageio/SavePicture.h
    DESTINATION ${CORVEX_INSTALL_INCLUDEDIR}/toolkit/imageio
    COMPONENT Development)
endif()
if(TARGET corvex)
  install(FILES ${CORVEX_ROOT}/surface/Corvex.h ${CORVEX_ROOT}/surface/Workers.h
    DESTINATION ${CORVEX_INSTALL_INCLUDEDIR}/surface
    COMPONENT Development)
endif()

if(TARGET corvex_script)
  install(FILES ${CORVEX_ROOT}/script/Script.h
    DESTINATION ${CORVEX_INSTALL_INCLUDEDIR}/script
    COMPONENT Development)
endif()

install(EXPORT CorvexTargets
  NAMESPACE Corvex::
  FILE CorvexTargets.cmake
  DESTINATION ${CORVEX_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The drawing libraries are pure C++ and static, with nothing to find for a
# consumer beyond the targets themselves; the image library, static too,
# needs QtGui, zlib and libpng at the consumer's link.
if(TARGET toolkit_imageio)
  set(CORVEX_IMAGEIO_DEPENDENCIES "find_dependency(Qt6 COMPONENTS Gui)\nfind_dependency(ZLIB)\nfind_dependency(PNG)\nset(Corvex_imageio_FOUND TRUE)")
else()
  set(CORVEX_IMAGEIO_DEPENDENCIES "")
endif()
set(_corvex_config_template ${CMAKE_CURRENT_BINARY_DIR}/CorvexConfig.cmake.in)
file(WRITE ${_corvex_config_template} [=[
@PACKAGE_INIT@

include(CMakeFindDependencyMacro)
@CORVEX_IMAGEIO_DEPENDENCIES@
include("${CMAKE_CURRENT_LIST_DIR}/CorvexTargets.cmake")

set(Corvex_corvex_FOUND TRUE)
set(Corvex_toolkit_graphics_FOUND TRUE)
set(Corvex_script_FOUND TRUE)
check_required_components(Corvex)
]=])

configure_package_config_file(${_corvex_config_template}
  ${CMAKE_CURRENT_BINARY_DIR}/CorvexConfig.cmake
  INSTALL_DESTINATION ${CORVEX_INSTALL_CMAKEDIR}
  NO_SET_AND_CHECK_MACRO)

write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/CorvexConfigVersion.cmake
  VERSION ${Corvex_VERSION}
  COMPATIBILITY SameMajorVersion)

install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/CorvexConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/CorvexConfigVersion.cmake
  DESTINATION ${CORVEX_INSTALL_CMAKEDIR}
  COMPONENT Development)

unset(_corvex_exported_libraries)
unset(_corvex_config_template)
