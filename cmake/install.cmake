# Installation: the toolkit's libraries, its headers under include/softkit/
# and a CMake package, so that an outside project can write
#   find_package(softkit REQUIRED)
#   target_link_libraries(myprogram PRIVATE softkit::host_headless)
# (or softkit::host_either for a window, as examples/picture does).
#
# Targets of the package:
#   softkit::softkit        the toolkit: every folder library below, linked together
#   softkit::platform, ::util, ::input, ::sim, ::display, ::palette, ::sprites
#                           one library per folder of src/
#   softkit::common         what every front end writes: PNG, GIF, state dumps
#   softkit::headless       the headless front end: virtual clock, scripts
#   softkit::host_headless  the host operations of a headless-only program
#   softkit::sdl            the SDL2 window front end, when it was built
#   softkit::host_either    the host of a program that runs in the window or
#                           headless (set sdlfront::hostInWindow), with SDL
include(CMakePackageConfigHelpers)

set(SOFTKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/softkit)

# The folder libraries (softkit::platform, softkit::sim, ...), their
# umbrella and the headless front end; each folder's public headers are
# installed where src/CMakeLists.txt declares them.
set(SOFTKIT_INSTALL_TARGETS softkit softkit_common softkit_headless softkit_host_headless)
foreach(folder IN LISTS SOFTKIT_TOOLKIT_FOLDERS)
  list(APPEND SOFTKIT_INSTALL_TARGETS softkit_${folder})
endforeach()
set(SOFTKIT_HAS_SDL OFF)
if(TARGET softkit_sdl)
  list(APPEND SOFTKIT_INSTALL_TARGETS softkit_sdl softkit_host_either)
  set(SOFTKIT_HAS_SDL ON)
endif()

# A toolkit built with the sanitizers needs their run-time libraries in
# every program that links it.
if(SOFTBODY_SANITIZE)
  target_link_options(softkit INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

install(TARGETS ${SOFTKIT_INSTALL_TARGETS}
  EXPORT softkitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/softkit
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/softkit)
install(EXPORT softkitTargets
  NAMESPACE softkit::
  DESTINATION ${SOFTKIT_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/softkitConfig.cmake.in
  ${PROJECT_BINARY_DIR}/softkitConfig.cmake
  INSTALL_DESTINATION ${SOFTKIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/softkitConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/softkitConfig.cmake ${PROJECT_BINARY_DIR}/softkitConfigVersion.cmake
  DESTINATION ${SOFTKIT_CMAKE_DIR})

# The example built out of the tree against an installed copy, as an
# outside project would build it.
if(SOFTBODY_TESTS)
  add_test(NAME install.example_out_of_tree
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${PROJECT_BINARY_DIR}
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
      -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
      -P ${PROJECT_SOURCE_DIR}/cmake/example_test.cmake)
  set_tests_properties(install.example_out_of_tree PROPERTIES TIMEOUT 600)
endif()
