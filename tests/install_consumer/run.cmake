# SPDX-License-Identifier: MIT
# Configures the codec's project in a fresh build directory as from a fresh
# clone, with its defaults and GoogleTest, Google Benchmark and libfec out of
# reach, installs it into a prefix without building anything, and builds and
# runs tests/install_consumer against that prefix twice: through the CMake
# package (find_package) and through pkg-config.
#
#   cmake -D TARVANE_SOURCE_DIR=... -D WORK_DIR=... -D GENERATOR=...
#         -D CXX_COMPILER=... -D NO_SIMD=ON|OFF [-D LIBFEC_DIRS=dir,dir]
#         [-D PKG_CONFIG=<pkg-config program>] -P run.cmake
# Without PKG_CONFIG the pkg-config consumer is not built.
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
string(REPLACE "," ";" ignored "${LIBFEC_DIRS}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${TARVANE_SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DCMAKE_INSTALL_PREFIX=${prefix}
          -DTARVANE_NO_SIMD=${NO_SIMD}
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
          -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
          "-DCMAKE_IGNORE_PATH=${ignored}"
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK_DIR}/build COMMAND_ERROR_IS_FATAL ANY)

foreach(file include/tarvane/reed_solomon/tarvane_reed_solomon.hpp
             share/cmake/tarvane_reed_solomon/tarvane_reed_solomonConfig.cmake
             share/cmake/tarvane_reed_solomon/LICENSE
             share/pkgconfig/tarvane_reed_solomon.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "Not installed: ${file}")
  endif()
endforeach()

# consumer(<name> <configure arguments>...): configures, builds and runs it.
function(consumer name)
  set(build_dir ${WORK_DIR}/consumer-${name})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_PREFIX_PATH "PKG_CONFIG_PATH=${prefix}/share/pkgconfig"
            ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build_dir} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
            -DTARVANE_CONSUMER_EXPECT_NO_SIMD=${NO_SIMD}
            ${ARGN}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${build_dir}/install_consumer COMMAND_ERROR_IS_FATAL ANY)
endfunction()

consumer(find_package -DCMAKE_PREFIX_PATH=${prefix})
if(PKG_CONFIG)
  consumer(pkg_config -DTARVANE_CONSUMER_PKG_CONFIG=ON -DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG})
endif()
