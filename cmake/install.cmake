# SPDX-License-Identifier: MIT
# Installs the header-only codec (TARVANE_INSTALL, on by default only when
# this is the top-level project):
#   <includedir>/tarvane/{galois,reed_solomon}/*.hpp
#   <datadir>/cmake/tarvane_reed_solomon/: the CMake package and the licence
#       find_package(tarvane_reed_solomon CONFIG REQUIRED)
#       target_link_libraries(app PRIVATE tarvane::reed_solomon)
#   <datadir>/pkgconfig/tarvane_reed_solomon.pc
#       pkg-config --cflags tarvane_reed_solomon
# The directories are GNUInstallDirs' (CMAKE_INSTALL_INCLUDEDIR,
# CMAKE_INSTALL_DATADIR); nothing depends on the architecture, so nothing goes
# under the library directory.
include(CMakePackageConfigHelpers)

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
  ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${tarvane_package_dir})

# The pkg-config file finds the headers relative to its own directory, so an
# install with 'cmake --install <build> --prefix <other>', or a moved
# install, still points at its headers; an absolute include or data
# directory is written as it is.
set(tarvane_pkgconfig_dir ${CMAKE_INSTALL_DATADIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
  set(tarvane_pc_includedir ${CMAKE_INSTALL_INCLUDEDIR})
elseif(IS_ABSOLUTE ${tarvane_pkgconfig_dir})
  set(tarvane_pc_includedir ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH tarvane_pc_to_includedir /prefix/${tarvane_pkgconfig_dir} /prefix/${CMAKE_INSTALL_INCLUDEDIR})
  set(tarvane_pc_includedir "\${pcfiledir}/${tarvane_pc_to_includedir}")
endif()
set(tarvane_pc_cflags "-I\${includedir}")
if(TARVANE_NO_SIMD)
  string(APPEND tarvane_pc_cflags " -DTARVANE_NO_SIMD")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarvane_reed_solomon.pc.in ${PROJECT_BINARY_DIR}/tarvane_reed_solomon.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarvane_reed_solomon.pc DESTINATION ${tarvane_pkgconfig_dir})
