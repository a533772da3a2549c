# Installs the build tree into a fresh prefix, configures examples/ on its
# own against it, builds it and runs the picture example headless to a PNG.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... [-DBUILD_TYPE=...]
#         [-DCXX_COMPILER=...] -P example_test.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "example_test.cmake: ${var} is not set")
  endif()
endforeach()

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix})
if(BUILD_TYPE)
  list(APPEND configure -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(CXX_COMPILER)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
run("configure" ${configure})
run("build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target picture_example -j 4)

set(shot ${WORK_DIR}/picture.png)
run("run" ${WORK_DIR}/build/picture/picture_example --headless --screenshot ${shot}
    ${SOURCE_DIR}/examples/data/landscape.pcx)
file(READ ${shot} signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the example wrote no PNG to ${shot}")
endif()
file(SIZE ${shot} size)
message(STATUS "installed, built out of tree and ran: ${shot}, ${size} bytes")
