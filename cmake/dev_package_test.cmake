# The libsoftkit-dev package as a user has it: made by cpack from the build
# tree, unpacked into a fresh root, and the tutorial's program (its
# CMakeLists.txt and last step, as docs/toolkit/TUTORIAL.md spells them)
# built in a folder outside the tree against nothing but that root, twice:
# with CMake's find_package and with pkg-config.  Each build runs headless
# and must draw the tutorial's picture.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCOMPARE=... [-DBUILD_TYPE=...]
#         [-DCXX_COMPILER=...] -P dev_package_test.cmake
cmake_minimum_required(VERSION 3.20)
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR COMPARE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "dev_package_test.cmake: ${var} is not set")
  endif()
endforeach()

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${step} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# The package, and its control fields.
run("cpack" ${CMAKE_COMMAND} -E chdir ${BUILD_DIR} cpack -G DEB -B ${WORK_DIR}/package -D CPACK_COMPONENTS_ALL=dev)
file(GLOB debs ${WORK_DIR}/package/libsoftkit-dev_*.deb)
list(LENGTH debs found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "cpack made no libsoftkit-dev package in ${WORK_DIR}/package")
endif()
foreach(field Package Section Depends)
  run("dpkg-deb -f ${field}" dpkg-deb -f ${debs} ${field})
  string(STRIP "${run_output}" ${field})
endforeach()
if(NOT Package STREQUAL "libsoftkit-dev" OR NOT Section STREQUAL "libdevel" OR NOT Depends MATCHES "libpng-dev")
  message(FATAL_ERROR "the package's fields: Package ${Package}, Section ${Section}, Depends ${Depends}")
endif()
run("dpkg-deb -c" dpkg-deb -c ${debs})
foreach(path usr/include/softkit/softkit/softkit.h usr/include/softkit/softkit/app.h usr/lib/libsoftkit_app.a
    usr/lib/cmake/softkit/softkitConfig.cmake usr/lib/pkgconfig/softkit.pc)
  string(FIND "${run_output}" "./${path}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${path} is not in the package:\n${run_output}")
  endif()
endforeach()
if(run_output MATCHES "usr/bin/|usr/share/softbody/")
  message(FATAL_ERROR "the -dev package holds the program's files:\n${run_output}")
endif()
set(root ${WORK_DIR}/root)
run("dpkg-deb -x" dpkg-deb -x ${debs} ${root})

# The tutorial's program in a folder of its own.
set(tutorial ${BUILD_DIR}/doc-examples/tutorial)
set(project ${WORK_DIR}/hello)
file(MAKE_DIRECTORY ${project})
file(COPY ${tutorial}/CMakeLists.txt ${tutorial}/tutorial_keys/main.cpp ${tutorial}/keys.txt
  ${SOURCE_DIR}/examples/data/landscape.pcx DESTINATION ${project})
set(expected ${SOURCE_DIR}/docs/toolkit/img/tutorial_keys.png)

function(check_frame program what)
  file(REMOVE ${project}/shot.png)
  run("${what}: the run" ${CMAKE_COMMAND} -E chdir ${project}
    ${program} --headless --frames 60 --input keys.txt --screenshot shot.png)
  execute_process(COMMAND ${COMPARE} ${expected} ${project}/shot.png RESULT_VARIABLE same OUTPUT_VARIABLE said)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "${what}: the program does not draw the tutorial's picture: ${said}")
  endif()
  message(STATUS "${what}: built, ran and drew the tutorial's picture")
endfunction()

# With find_package, the prefix given as a reader gives it.
set(configure ${CMAKE_COMMAND} -S ${project} -B ${project}/build -DCMAKE_PREFIX_PATH=${root}/usr
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
if(BUILD_TYPE)
  list(APPEND configure -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
endif()
if(CXX_COMPILER)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
run("find_package: configure" ${configure})
file(READ ${project}/build/CMakeCache.txt cache)
string(FIND "${cache}" "softkit_DIR:PATH=${root}/usr/lib/cmake/softkit" at)
if(at LESS 0)
  message(FATAL_ERROR "find_package found a softkit other than the package's")
endif()
run("find_package: build" ${CMAKE_COMMAND} --build ${project}/build)
check_frame(${project}/build/hello "find_package")

# With pkg-config, nothing but the package's softkit.pc on its path
# besides the system's own.
set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs softkit)
string(STRIP "${run_output}" flags)
string(FIND "${flags}" "-I${root}/usr/" at)
if(at LESS 0)
  message(FATAL_ERROR "pkg-config --cflags gives no include folder of the package: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
if(NOT CXX_COMPILER)
  set(CXX_COMPILER c++)
endif()
run("pkg-config: build" ${CXX_COMPILER} -std=c++20 ${project}/main.cpp ${flags} -o ${project}/hello-pc)
check_frame(${project}/hello-pc "pkg-config")
