# SPDX-License-Identifier: MIT
# Configures tests/subproject in a fresh build directory, builds it and runs
# its program. GoogleTest and Google Benchmark are disabled for find_package
# and libfec's directories are hidden from find_library and find_path, so a
# default configure that still asked for any of them fails.
#
#   cmake -D TARVANE_SOURCE_DIR=... -D PARENT_BINARY_DIR=... -D GENERATOR=...
#         -D CXX_COMPILER=... [-D LIBFEC_DIRS=dir,dir] -P run.cmake
file(REMOVE_RECURSE ${PARENT_BINARY_DIR})
string(REPLACE "," ";" ignored "${LIBFEC_DIRS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${PARENT_BINARY_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DTARVANE_SOURCE_DIR=${TARVANE_SOURCE_DIR}
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          "-DCMAKE_IGNORE_PATH=${ignored}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PARENT_BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PARENT_BINARY_DIR}/subproject_consumer COMMAND_ERROR_IS_FATAL ANY)
