# Packaging with CPack: `cpack -G DEB` in a build tree (after building
# softbody, bmaptool and softbody_man, or everything) makes
# softbody_<version>_amd64.deb.
#
# The package holds the "runtime" component of cmake/install.cmake only:
# the two programs, the demo's data, the manual pages, the desktop entry,
# the icons and the licence, under /usr.  The toolkit's static libraries,
# headers and CMake package are left out; they are for `cmake --install`.
# scripts/package-check.sh builds the package and tries it.

set(CPACK_PACKAGE_NAME softbody)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the softbody developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "soft-body physics demo for the 320x200 256-colour VGA mode")
# The long description, one line of the control file a line here.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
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

# One package of one component.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};runtime;/")

set(SOFTBODY_PACKAGE_MAINTAINER "the softbody developers <softbody@packages.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SOFTBODY_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # softbody_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The run-time libraries (SDL2, libpng, giflib) as dpkg-shlibdeps finds
# them from the programs' sonames; without dpkg-shlibdeps, the packages
# that hold those sonames on Debian 12.
find_program(SOFTBODY_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SOFTBODY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libpng16-16, libgif7")
endif()

include(CPack)
