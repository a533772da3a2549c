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
#                           headless (set host_either::hostInWindow), with SDL
#   softkit::app            the main-loop helper (softkit/app.h) with its own
#                           host: window or headless from the command line
include(CMakePackageConfigHelpers)

set(SOFTKIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/softkit)

# The folder libraries (softkit::platform, softkit::sim, ...), their
# umbrella and the headless front end; each folder's public headers are
# installed where src/CMakeLists.txt declares them.
set(SOFTKIT_INSTALL_TARGETS softkit softkit_common softkit_headless softkit_host_headless softkit_app)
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

# The pkg-config file: the libraries of softkit::app in link order (each
# before the ones it uses) and what they need from the system.
set(SOFTKIT_PC_LIBS softkit_app)
if(TARGET softkit_sdl)
  list(APPEND SOFTKIT_PC_LIBS softkit_sdl)
endif()
list(APPEND SOFTKIT_PC_LIBS softkit_headless softkit_common softkit_sprites softkit_palette softkit_display softkit_sim
  softkit_input softkit_util softkit_platform)
list(TRANSFORM SOFTKIT_PC_LIBS PREPEND -l)
list(APPEND SOFTKIT_PC_LIBS -lgif)
set(SOFTKIT_PC_REQUIRES libpng)
if(TARGET softkit_sdl)
  list(APPEND SOFTKIT_PC_REQUIRES sdl2)
endif()
if(TARGET ZLIB::ZLIB)
  list(APPEND SOFTKIT_PC_REQUIRES zlib)
endif()
if(FFMPEG_FOUND)
  list(APPEND SOFTKIT_PC_REQUIRES libavformat libavcodec libswscale libavutil)
endif()
if(TARGET Threads::Threads)
  list(APPEND SOFTKIT_PC_LIBS -pthread)
endif()
set(SOFTKIT_PC_CFLAGS "")
if(SOFTBODY_SOFT_EXTENDED)
  string(APPEND SOFTKIT_PC_CFLAGS " -DSOFTBODY_SOFT_EXTENDED")
endif()
if(SOFTBODY_SANITIZE)
  list(APPEND SOFTKIT_PC_LIBS -fsanitize=address,undefined)
endif()
list(JOIN SOFTKIT_PC_LIBS " " SOFTKIT_PC_LIBS)
list(JOIN SOFTKIT_PC_REQUIRES " " SOFTKIT_PC_REQUIRES)
file(RELATIVE_PATH SOFTKIT_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SOFTKIT_PC_UP "${SOFTKIT_PC_UP}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/softkit.pc.in ${PROJECT_BINARY_DIR}/softkit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/softkit.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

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
  # The libsoftkit-dev package, made and unpacked into a fresh root, builds
  # the tutorial's program with find_package and with pkg-config.
  if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    add_test(NAME package.dev_outside_program
      COMMAND ${CMAKE_COMMAND}
        -DBUILD_DIR=${PROJECT_BINARY_DIR}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DWORK_DIR=${PROJECT_BINARY_DIR}/dev-package-test
        -DCOMPARE=$<TARGET_FILE:docs_png_compare>
        -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
        -P ${PROJECT_SOURCE_DIR}/cmake/dev_package_test.cmake)
    set_tests_properties(package.dev_outside_program PROPERTIES TIMEOUT 600)
  endif()
endif()

# The program: softbody and bmaptool, the demo's data, the manual pages,
# the desktop entry and its icons, and the licence.  All of it is the
# "runtime" component, the one the Debian package holds (cmake/package.cmake);
# the toolkit's libraries, headers and CMake package above stay in the
# default component, so a plain `cmake --install` still puts in everything
# and `cmake --install BUILD --component runtime` only the program.
foreach(program softbody bmaptool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  endif()
endforeach()

# What the demo reads at start; softbody finds them in share/softbody beside
# its bin/ (or the prefix it was configured with).
include(${CMAKE_CURRENT_LIST_DIR}/demo_files.cmake)
set(SOFTBODY_DEMO_DATA ${SOFTBODY_DEMO_FILES})
list(TRANSFORM SOFTBODY_DEMO_DATA PREPEND ${PROJECT_SOURCE_DIR}/data/)
install(FILES ${SOFTBODY_DEMO_DATA}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/softbody COMPONENT runtime)

# The manual pages, written by hand under docs/man/, gzipped at build time
# with -n (no name, no time stamp in the header), so the same page always
# gives the same bytes.
find_program(SOFTBODY_GZIP gzip REQUIRED)
set(SOFTBODY_MAN_PAGES softbody.6 bmaptool.1)
set(SOFTBODY_MAN_BUILT)
foreach(page IN LISTS SOFTBODY_MAN_PAGES)
  string(REGEX REPLACE "\\.[0-9]$" "" program ${page})
  if(NOT TARGET ${program})
    continue()
  endif()
  set(built ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${built}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/man/${page} ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND ${SOFTBODY_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${built} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT runtime)
  list(APPEND SOFTBODY_MAN_BUILT ${built})
endforeach()
add_custom_target(softbody_man ALL DEPENDS ${SOFTBODY_MAN_BUILT})

# The desktop entry and the icons, made from a frame of the demo by
# packaging/make-icons.sh and committed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/softbody.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
foreach(size 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/softbody-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME softbody.png COMPONENT runtime)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/softbody RENAME copyright COMPONENT runtime)
