# The files the demo reads from its data directory, as src/driver/demo.h
# names them (its DEMO_FILES are the one statement of them): the
# *_FILE = "NAME" constants, in the order they are declared.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../src/driver/demo.h SOFTBODY_DEMO_FILE_LINES
  REGEX "^inline constexpr const char\\* [A-Z]+_FILE = \"[^\"]+\";")
set(SOFTBODY_DEMO_FILES)
foreach(line IN LISTS SOFTBODY_DEMO_FILE_LINES)
  string(REGEX REPLACE ".*= \"([^\"]+)\";.*" "\\1" name "${line}")
  list(APPEND SOFTBODY_DEMO_FILES ${name})
endforeach()
list(LENGTH SOFTBODY_DEMO_FILES SOFTBODY_DEMO_FILE_COUNT)
if(NOT SOFTBODY_DEMO_FILE_COUNT EQUAL 4)
  message(FATAL_ERROR "cmake/demo_files.cmake: expected the demo's four file names in src/driver/demo.h, "
                      "found '${SOFTBODY_DEMO_FILES}'")
endif()
