# The reference names every function and global the toolkit's public
# headers declare:
#   cmake -DREFERENCE=docs/toolkit/REFERENCE.md -DSRC_DIR=src
#         "-DHEADERS=softkit/softkit.h;frontend/common/screenshot.h;..." -P doc_reference_check.cmake
# HEADERS are read as they are (a name under SRC_DIR, or a whole path),
# and so is every header of the toolkit that
# softkit/softkit.h includes.  A declaration is a line of namespace scope
# (at the line's start: the project does not indent namespaces) that names
# a function, "TYPE NAME(", or an extern global; the reference must show
# each name in backticks, `NAME(` or `NAME`, with its namespace
# (`pc::poll(`).  Every name missing is printed; any fails the check.
cmake_minimum_required(VERSION 3.20)
foreach(var REFERENCE SRC_DIR HEADERS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "doc_reference_check.cmake: ${var} is not set")
  endif()
endforeach()

set(headers ${HEADERS})
file(STRINGS ${SRC_DIR}/softkit/softkit.h umbrella REGEX "^#include \"")
foreach(line IN LISTS umbrella)
  string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
  list(APPEND headers ${header})
endforeach()
list(REMOVE_DUPLICATES headers)

file(READ ${REFERENCE} reference)
set(missing 0)
set(names 0)
foreach(header IN LISTS headers)
  set(path ${SRC_DIR}/${header})
  if(IS_ABSOLUTE ${header})
    set(path ${header})
    get_filename_component(header ${header} NAME)
  endif()
  file(STRINGS ${path} lines)
  set(namespace "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^namespace ([A-Za-z_][A-Za-z0-9_:]*) {")
      set(namespace "${CMAKE_MATCH_1}::")
      continue()
    elseif(line MATCHES "^}  // namespace")
      set(namespace "")
      continue()
    endif()
    string(REGEX REPLACE "^(\\[\\[noreturn\\]\\] |constexpr |inline |static )+" "" line "${line}")
    set(name "")
    if(line MATCHES "^extern [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)(\\[[^]]*\\])*;")
      set(name ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(const )?[A-Za-z_][A-Za-z0-9_:<>]*[ *&]+([A-Za-z_][A-Za-z0-9_]*)\\(")
      set(name ${CMAKE_MATCH_2})
    endif()
    if(name STREQUAL "" OR name STREQUAL "operator")
      continue()
    endif()
    set(name "${namespace}${name}")
    math(EXPR names "${names} + 1")
    string(FIND "${reference}" "`${name}(" call)
    string(FIND "${reference}" "`${name}`" plain)
    if(call LESS 0 AND plain LESS 0)
      message("${header}: ${name} is not in ${REFERENCE}")
      math(EXPR missing "${missing} + 1")
    endif()
  endforeach()
endforeach()
if(missing GREATER 0)
  message(FATAL_ERROR "${missing} of ${names} public names are missing from the reference")
endif()
message("the reference names all ${names} public names of the toolkit's headers")
