# SPDX-License-Identifier: MIT
# Compiles every library header alone, twice included, in a translation unit
# of its own with the project's warnings (-Werror among them), and the class
# templates instantiated as a user's program would: a header that misses an
# include, a guard, or is not clean under a user's strict flags fails the
# build. Target: tarvane_header_check.
set(tarvane_header_check_sources ${CMAKE_CURRENT_LIST_DIR}/header_check_instantiations.cpp)
foreach(dir galois reed_solomon)
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.hpp)
  foreach(header ${headers})
    string(REGEX REPLACE "[/.]" "_" stem ${header})
    set(source ${PROJECT_BINARY_DIR}/header_check/${stem}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <tarvane/${header}>\n#include <tarvane/${header}>\n")
    list(APPEND tarvane_header_check_sources ${source})
  endforeach()
endforeach()

add_library(tarvane_header_check OBJECT ${tarvane_header_check_sources})
target_link_libraries(tarvane_header_check PRIVATE tarvane::reed_solomon tarvane_project_options)
