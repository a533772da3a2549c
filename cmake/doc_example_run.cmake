# Runs one example of the toolkit's documents headless and compares its
# last frame with the document's picture (cmake/doc_examples.cmake makes
# the calls):
#   cmake -DPROGRAM=... -DNAME=... -DWORK_DIR=... -DFRAMES=N [-DINPUT=SCRIPT]
#         [-DFILES=a,b] -DSOURCE_DIR=... -DEXPECTED=img/NAME.png -DCOMPARE=...
#         [-DBUILD_DIR=...] [-DREGENERATE=ON] -P doc_example_run.cmake
# With REGENERATE the frame becomes the picture instead.
cmake_minimum_required(VERSION 3.20)
foreach(var PROGRAM NAME WORK_DIR FRAMES SOURCE_DIR EXPECTED COMPARE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "doc_example_run.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(FILES)
  string(REPLACE "," ";" files "${FILES}")
  foreach(f IN LISTS files)
    file(COPY ${SOURCE_DIR}/${f} DESTINATION ${WORK_DIR})
  endforeach()
endif()
set(shot ${WORK_DIR}/${NAME}.png)
set(command ${PROGRAM} --headless --frames ${FRAMES} --screenshot ${shot})
if(INPUT)
  get_filename_component(input_name ${INPUT} NAME)
  file(COPY ${INPUT} DESTINATION ${WORK_DIR})
  list(APPEND command --input ${input_name})
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example ${NAME} ended with status ${status}:\n${out}\n${err}")
endif()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "the example ${NAME} wrote no frame to ${shot}:\n${out}\n${err}")
endif()

if(REGENERATE)
  get_filename_component(image_dir ${EXPECTED} DIRECTORY)
  file(MAKE_DIRECTORY ${image_dir})
  file(COPY_FILE ${shot} ${EXPECTED} ONLY_IF_DIFFERENT)
  message(STATUS "${EXPECTED}: the frame of the example ${NAME}")
  return()
endif()
if(NOT EXISTS ${EXPECTED})
  message(FATAL_ERROR "${EXPECTED} is missing: the document shows no picture of the example ${NAME} "
    "(cmake --build ${BUILD_DIR} --target doc_images makes it)")
endif()
execute_process(COMMAND ${COMPARE} ${EXPECTED} ${shot} RESULT_VARIABLE same OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT same EQUAL 0)
  string(STRIP "${said}" said)
  message("the example ${NAME} no longer draws its picture: ${said}")
  message(FATAL_ERROR "if the change is meant, make the pictures again: cmake --build ${BUILD_DIR} --target doc_images")
endif()
message(STATUS "${NAME}: the frame is the picture the document shows")
