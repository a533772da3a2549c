# Holds the manual page and the README to softbody's own table of options
# and window keys (src/frontend/app/options.cpp):
#   cmake -DNAMES_PROGRAM=<softbody_doc_names> -DMAN_PAGE=<softbody.6>
#         -DREADME=<README.md> -P cmake/check_docs.cmake
# NAMES_PROGRAM prints the names, one a line.  The manual page lists a name
# when it is a word of an entry's tag (the line after a .TP); the README
# when it is a word of the first cell of a table row.  An option either
# lists that the table does not have fails the check too.  Every fault is
# printed, file and name.
cmake_minimum_required(VERSION 3.20)
foreach(var NAMES_PROGRAM MAN_PAGE README)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_docs: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NAMES_PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_docs: ${NAMES_PROGRAM} failed (${status}): ${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "\n" ";" names "${out}")
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "check_docs: ${NAMES_PROGRAM} printed no names")
endif()

# The lines of a file as a list.  Brackets would group list elements and a
# semicolon split them, and neither matters to a name.
function(lines_of path out)
  file(READ ${path} text)
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The words of a piece of text: split at white space, quotes, backquotes
# and commas.
function(words_of text out)
  string(REGEX REPLACE "[ \t\"`,]+" ";" text "${text}")
  list(REMOVE_ITEM text "")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The words of the manual page's entry tags, roff's \- read as '-'.
function(man_words path out)
  lines_of(${path} lines)
  set(words "")
  set(tag OFF)
  foreach(line IN LISTS lines)
    if(tag)
      string(REPLACE "\\\\-" "-" line "${line}")
      string(REPLACE "\\\\" " " line "${line}")
      string(REGEX REPLACE "^\\.[A-Za-z]+" "" line "${line}")
      words_of("${line}" found)
      list(APPEND words ${found})
    endif()
    if(line MATCHES "^\\.TP[ \t]*$")
      set(tag ON)
    else()
      set(tag OFF)
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# The words of the README's table rows' first cells.
function(readme_words path out)
  lines_of(${path} lines)
  set(words "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\|([^|]*)\\|")
      words_of("${CMAKE_MATCH_1}" found)
      list(APPEND words ${found})
    endif()
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

set(faults 0)
# Every name is listed in the file; every option it lists is a name.
function(check path words what)
  foreach(name IN LISTS names)
    if(NOT name IN_LIST words)
      message("${path}: ${what} for ${name}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  foreach(word IN LISTS words)
    if(word MATCHES "^--?[A-Za-z]" AND NOT word IN_LIST names)
      message("${path}: lists ${word}, which softbody does not take")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

man_words(${MAN_PAGE} man)
check(${MAN_PAGE} "${man}" "no entry")
readme_words(${README} readme)
check(${README} "${readme}" "no table row")

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s): the docs and softbody's option table differ (${count} names)")
endif()
message("the docs list all ${count} names of softbody's option table")
