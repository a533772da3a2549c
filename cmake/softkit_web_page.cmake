# softkit_add_web_page(TARGET [TITLE text] [DATA file...] [ARGS arg...]
#                      [OUTPUT_DIRECTORY dir])
#
# A program on softkit::app (softkit/app.h) as a web page, with one call
# beside its add_executable.  In the WebAssembly build (the wasm preset,
# CMAKE_SYSTEM_NAME WASI) TARGET becomes the page's module, TARGET.wasm, a
# WASI reactor whose main is run by the page (main is compiled as
# softkit_program_main, which softkit::app's web part calls); DIR (default
# BUILD/pages/TARGET) gets index.html, the page's scripts (web/kit/page.js
# with the demo page's WASI host, key map, PNG writer and touch), the module and
# the DATA files, which the page hands to the program as its current
# folder.  ARGS are its command line; TITLE the page's (TARGET unless
# told).  The page runs the program as --headless runs it, frame n at
# n / fps seconds, so its frames are the native headless run's.
#
# In any other build it does nothing: TARGET stays the program it is.
set(SOFTKIT_WEB_SHELL ${CMAKE_CURRENT_LIST_DIR}/../web)
cmake_path(NORMAL_PATH SOFTKIT_WEB_SHELL)
# The page's key map, which the web build writes from the PC key table
# (src/frontend/web): in softbody's build folder, whatever project calls.
set(SOFTKIT_WEB_KEYMAP ${PROJECT_BINARY_DIR}/keymap.js)

# A list as a JSON array of strings.
function(softkit_json_strings out)
  set(items)
  foreach(item IN LISTS ARGN)
    string(REPLACE "\\" "\\\\" item "${item}")
    string(REPLACE "\"" "\\\"" item "${item}")
    list(APPEND items "\"${item}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(softkit_add_web_page target)
  cmake_parse_arguments(ARG "" "TITLE;OUTPUT_DIRECTORY" "DATA;ARGS" ${ARGN})
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
    return()
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "softkit_add_web_page: ${target} is not a target")
  endif()
  set(dir ${ARG_OUTPUT_DIRECTORY})
  if(NOT dir)
    set(dir ${CMAKE_BINARY_DIR}/pages/${target})
  endif()
  set(title ${ARG_TITLE})
  if(NOT title)
    set(title ${target})
  endif()

  target_compile_definitions(${target} PRIVATE main=softkit_program_main)
  # The stack first in memory, below the data: a call that outgrows it
  # traps instead of writing over the data.
  target_link_options(${target} PRIVATE -mexec-model=reactor -Wl,--strip-debug -Wl,--stack-first -Wl,-z,stack-size=262144)
  set_target_properties(${target} PROPERTIES SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${dir})
  find_program(WASM_OPT wasm-opt)
  if(WASM_OPT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${WASM_OPT} -O3 $<TARGET_FILE:${target}> -o $<TARGET_FILE:${target}>
      VERBATIM)
  endif()

  # The page: index.html made from the shell's, the shell's scripts, the
  # key map the build writes, the data.
  set(names)
  set(data)
  foreach(file IN LISTS ARG_DATA)
    get_filename_component(path ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${path} NAME)
    list(APPEND names ${name})
    list(APPEND data ${path})
  endforeach()
  set(SOFTKIT_PAGE_TITLE ${title})
  set(SOFTKIT_PAGE_MODULE ${target}.wasm)
  softkit_json_strings(SOFTKIT_PAGE_FILES ${names})
  softkit_json_strings(SOFTKIT_PAGE_ARGS ${ARG_ARGS})
  configure_file(${SOFTKIT_WEB_SHELL}/kit/page.html ${dir}/index.html @ONLY)
  set(shell ${SOFTKIT_WEB_SHELL}/kit/page.js ${SOFTKIT_WEB_SHELL}/kit/page.css ${SOFTKIT_WEB_SHELL}/wasi.js
    ${SOFTKIT_WEB_SHELL}/png.js ${SOFTKIT_WEB_SHELL}/touch.js)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${shell} ${data} ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SOFTKIT_WEB_KEYMAP} ${dir}
    VERBATIM)
  if(TARGET softbody_web_keymap)
    add_dependencies(${target} softbody_web_keymap)
  endif()
endfunction()
