# SPDX-License-Identifier: MIT
# Configures tests/subproject in a fresh build directory with its own include
# directory (CMAKE_INSTALL_INCLUDEDIR=inc), builds it and runs its program.
# GoogleTest and Google Benchmark are disabled for find_package and libfec's
# directories are hidden from find_library and find_path, so a default
# configure that still asked for any of them fails. Then installs the parent
# twice: with the subproject's defaults, where none of the codec's files may
# come along, and with TARVANE_INSTALL=ON, where the headers and the package
# must land under the parent's directories.
#
#   cmake -D TARVANE_SOURCE_DIR=... -D PARENT_BINARY_DIR=... -D GENERATOR=...
#         -D CXX_COMPILER=... [-D LIBFEC_DIRS=dir,dir] -P run.cmake
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE ${PARENT_BINARY_DIR})
string(REPLACE "," ";" ignored "${LIBFEC_DIRS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${PARENT_BINARY_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DTARVANE_SOURCE_DIR=${TARVANE_SOURCE_DIR}
          -DCMAKE_INSTALL_INCLUDEDIR=inc
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          "-DCMAKE_IGNORE_PATH=${ignored}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PARENT_BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PARENT_BINARY_DIR}/subproject_consumer COMMAND_ERROR_IS_FATAL ANY)

# installed_files(<prefix> <variable>): the parent's install into <prefix>, as
# paths relative to it.
function(installed_files prefix variable)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${PARENT_BINARY_DIR} --prefix ${prefix}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
  list(SORT files)
  set(${variable} "${files}" PARENT_SCOPE)
endfunction()

installed_files(${PARENT_BINARY_DIR}/prefix-default files)
if(NOT files STREQUAL "bin/subproject_consumer")
  message(FATAL_ERROR "The parent's install holds more than its program: ${files}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DTARVANE_INSTALL=ON ${PARENT_BINARY_DIR} OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
installed_files(${PARENT_BINARY_DIR}/prefix-install files)
foreach(file bin/subproject_consumer
             inc/tarvane/reed_solomon/tarvane_reed_solomon.hpp
             inc/tarvane/galois/tarvane_galois_field.hpp
             share/cmake/tarvane_reed_solomon/tarvane_reed_solomonConfig.cmake
             share/cmake/tarvane_reed_solomon/LICENSE
             share/pkgconfig/tarvane_reed_solomon.pc)
  if(NOT file IN_LIST files)
    message(FATAL_ERROR "With TARVANE_INSTALL=ON, the parent's install lacks ${file}: ${files}")
  endif()
endforeach()
file(READ ${PARENT_BINARY_DIR}/prefix-install/share/cmake/tarvane_reed_solomon/tarvane_reed_solomonTargets.cmake targets)
if(NOT targets MATCHES "INTERFACE_INCLUDE_DIRECTORIES \"\\\${_IMPORT_PREFIX}/inc\"")
  message(FATAL_ERROR "The installed target does not name the parent's include directory inc")
endif()
