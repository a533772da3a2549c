# Packaging with CPack: `cpack -G DEB` in a build tree (after building
# everything) makes two packages, one of each component of
# cmake/install.cmake:
#   softbody_<version>_amd64.deb        "runtime": the two programs, the
#                                       demo's data, the manual pages, the
#                                       desktop entry, the icons and the
#                                       licence, under /usr;
#   libsoftkit-dev_<version>_amd64.deb  "dev": the toolkit for programs of
#                                       one's own, its static libraries,
#                                       headers, CMake package and
#                                       pkg-config file.
# scripts/package-check.sh builds the first and tries it; the ctest test
# package.dev_outside_program makes the second and builds the tutorial's
# program against it.

set(CPACK_PACKAGE_NAME softbody)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the softbody developers")
# Each package's description: its summary line, then the long text, one
# line of the control file a line here.  (No CPACK_PACKAGE_DESCRIPTION_SUMMARY:
# CPackDeb would put that one summary before both packages' descriptions.)
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "soft-body physics demo for the 320x200 256-colour VGA mode"
  "A springy cube and a flag on a pole: point masses joined by springs, under"
  "gravity and gusty wind, drawn as a perspective wireframe on an emulated DOS"
  "PC. It runs in an SDL2 window, or headless with scripted input, PNG"
  "screenshots and GIF recordings."
  ""
  "Also bmaptool, which lists, packs and unpacks the bitmap bank files of the"
  "demo's 256-colour graphics toolkit.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_FILE_NAME softbody-${PROJECT_VERSION})  # the generators other than DEB
set(CPACK_STRIP_FILES ON)

# A package a component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME softbody)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libsoftkit-dev)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
  "the softbody demo's 256-colour graphics toolkit, for programs of your own"
  "The 320x200 256-colour toolkit of softbody on an emulated PC: a back buffer"
  "and its drawing primitives, the VGA palette and palette files, PCX pictures,"
  "nearest colours and blend tables, a sprite bank with plain, remapped, scaled"
  "and rotated blitters, the keyboard, mouse and BIOS clock, and a main-loop"
  "helper that runs a program in an SDL2 window or headless."
  ""
  "Static libraries, headers under /usr/include/softkit, the CMake package"
  "(find_package(softkit)) and a pkg-config file (softkit.pc).")
# Static libraries and objects only: nothing for dpkg-shlibdeps to read;
# what a program built on them links is the -dev packages of the libraries
# they use.
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libpng-dev, libgif-dev")
if(TARGET softkit_sdl)
  string(APPEND CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ", libsdl2-dev")
endif()
if(FFMPEG_FOUND)
  string(APPEND CPACK_DEBIAN_DEV_PACKAGE_DEPENDS ", libavformat-dev, libavcodec-dev, libswscale-dev, libavutil-dev")
endif()

set(SOFTBODY_PACKAGE_MAINTAINER "the softbody developers <softbody@packages.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SOFTBODY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # NAME_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The run-time libraries (SDL2, libpng, giflib, zlib, FFmpeg's when the
# build has the video captures) as dpkg-shlibdeps finds
# them from the programs' sonames; without dpkg-shlibdeps, the packages
# that hold those sonames on Debian 12.
find_program(SOFTBODY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SOFTBODY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libpng16-16, libgif7, zlib1g")
  # A build with the video captures needs FFmpeg's libraries too.
  if(FFMPEG_FOUND)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libavformat59, libavcodec59, libswscale6, libavutil57")
  endif()
endif()

include(CPack)
