# SPDX-License-Identifier: MIT
# Installs the header-only codec as a CMake package:
#   find_package(tarvane_reed_solomon CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE tarvane::reed_solomon)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The codec target names include/tarvane as its installed include directory.
if(NOT CMAKE_INSTALL_INCLUDEDIR STREQUAL "include")
  message(FATAL_ERROR "CMAKE_INSTALL_INCLUDEDIR must be 'include': the installed codec target uses include/tarvane")
endif()

foreach(dir galois reed_solomon)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.hpp)
  if(headers)
    install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tarvane/${dir})
  endif()
endforeach()

set(tarvane_package_dir ${CMAKE_INSTALL_DATADIR}/cmake/tarvane_reed_solomon)

set_target_properties(tarvane_reed_solomon PROPERTIES EXPORT_NAME reed_solomon)
install(TARGETS tarvane_reed_solomon EXPORT tarvane_reed_solomon_targets)
install(EXPORT tarvane_reed_solomon_targets
  NAMESPACE tarvane::
  FILE tarvane_reed_solomonTargets.cmake
  DESTINATION ${tarvane_package_dir})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/tarvane_reed_solomonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tarvane_reed_solomonConfig.cmake
  INSTALL_DESTINATION ${tarvane_package_dir})
# Header-only: the package fits any architecture.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/tarvane_reed_solomonConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_BINARY_DIR}/tarvane_reed_solomonConfig.cmake
  ${PROJECT_BINARY_DIR}/tarvane_reed_solomonConfigVersion.cmake
  DESTINATION ${tarvane_package_dir})
