# The folders of src/ and the folders each may use: the one statement of
# the program's layering.  The library targets link exactly these edges
# (src/CMakeLists.txt) and the include check holds every #include under
# src/ to them (cmake/check_includes.cmake).
#
#   platform   the emulated PC
#   util       Extended, random numbers, whole-file writes
#   input      keyboard handler and tables, mouse services, ticks
#   sim        bodies, springs, wind, collision, the body and world files
#   display    modes, back buffer, clip rectangle, drawing, the wireframe
#              (which draws the bodies, so it sits above sim)
#   palette    the DAC and palette files, PCX, nearest colour, blends
#   sprites    the bitmap bank, blitters, trigonometric tables
#   driver     the demo's entry routine, the camera, the fatal exits
#   frontend/* the hosts that drive the program
set(SOFTKIT_PROGRAM_FOLDERS platform util input sim display palette sprites driver)
# The host headers a program folder may include, by folder: sim's number
# reader rounds with fast_float (header-only, the same in every build);
# util's file writer and reader open a FIFO without waiting for it and tell
# a link's owner, which standard C++ cannot.
set(SOFTKIT_HOST_HEADERS_sim fast_float/fast_float.h)
set(SOFTKIT_HOST_HEADERS_util fcntl.h sys/stat.h unistd.h)
# The toolkit: every program folder but the demo's own driver.
set(SOFTKIT_TOOLKIT_FOLDERS platform util input sim display palette sprites)

set(SOFTKIT_USES_platform "")
set(SOFTKIT_USES_util "")
set(SOFTKIT_USES_input platform)
set(SOFTKIT_USES_sim util)
set(SOFTKIT_USES_display platform util input sim)
set(SOFTKIT_USES_palette platform util input display)
set(SOFTKIT_USES_sprites platform util input display)
set(SOFTKIT_USES_driver platform util input sim display palette sprites)

# Front ends may use every toolkit folder; among themselves, these.
#   session      the one frame loop of the demo, for every host and test
#   host_either  the host of programs that run in the window or headless
set(SOFTKIT_FRONTEND_FOLDERS frontend/common frontend/headless frontend/host_headless frontend/sdl
  frontend/host_either frontend/session frontend/app frontend/web)
set(SOFTKIT_USES_frontend/common "")
set(SOFTKIT_USES_frontend/headless frontend/common)
set(SOFTKIT_USES_frontend/host_headless frontend/headless)
set(SOFTKIT_USES_frontend/sdl frontend/common)
set(SOFTKIT_USES_frontend/host_either frontend/headless frontend/sdl)
set(SOFTKIT_USES_frontend/session driver frontend/common frontend/headless)
set(SOFTKIT_USES_frontend/app driver frontend/common frontend/headless frontend/sdl frontend/host_either
  frontend/session)
# web: the web page's module (the WebAssembly build): a session on the
# headless host's clock, driven one frame per call from the page.
set(SOFTKIT_USES_frontend/web driver frontend/common frontend/headless frontend/session)
# softkit: the toolkit's own include (softkit/softkit.h) and the main-loop
# helper of programs built on it (softkit/app.h), in the window, headless
# or in a web page.
list(APPEND SOFTKIT_FRONTEND_FOLDERS softkit)
set(SOFTKIT_USES_softkit frontend/common frontend/headless frontend/sdl)
