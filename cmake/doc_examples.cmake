# The toolkit's documents as tests: every example block of
# docs/toolkit/*.md is a complete program, built here against the
# toolkit's package targets (softkit::app and what it brings), run
# headless in ctest and its last frame compared, pixel for pixel, with the
# picture the document shows (docs/toolkit/img/NAME.png).
#
# In a document an example is a fenced block after a marker line:
#
#   <!-- example NAME [frames=N] [input=FILE] [files=PATH,...] [link=TARGET] -->
#   ```cpp
#   ... the whole main.cpp ...
#   ```
#   ![what it shows](img/NAME.png)
#
# frames: the --frames of the run (1 unless told); input: an --input
# script, itself a block of the same document after
# "<!-- file FILE -->"; files: files of the source tree copied beside
# the program before it runs (it runs in a folder of its own); link: the
# package target it links instead of softkit::app (a program with a loop
# of its own links a host, softkit::host_headless).
#
#   ctest -R docs.example              every example against its picture
#   cmake --build BUILD --target doc_images
#                                      the pictures made again from the
#                                      examples as they are, on purpose
#
# Extraction is done when CMake configures; a changed document configures
# again, so a changed example is rebuilt and its test runs the new one.
set(SOFTKIT_DOCS ${PROJECT_SOURCE_DIR}/docs/toolkit/TUTORIAL.md ${PROJECT_SOURCE_DIR}/docs/toolkit/REFERENCE.md
  ${PROJECT_SOURCE_DIR}/docs/toolkit/CHEATSHEET.md)
set(SOFTKIT_DOC_OUT ${PROJECT_BINARY_DIR}/doc-examples)

# Writes content to path unless the file holds it already (so that an
# unchanged example is not rebuilt).
function(softkit_doc_write path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# The text of the fenced block that starts after offset `from` of content:
# from the line after its opening fence to its closing fence.  The
# document's semicolons stay text: the content is never taken as a list.
function(softkit_doc_block content from out_text out_end)
  string(SUBSTRING "${content}" ${from} -1 rest)
  string(FIND "${rest}" "```" open)
  if(open LESS 0)
    set(${out_text} "" PARENT_SCOPE)
    set(${out_end} -1 PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${rest}" ${open} -1 rest)
  string(FIND "${rest}" "\n" line_end)
  math(EXPR body_start "${line_end} + 1")
  string(SUBSTRING "${rest}" ${body_start} -1 body)
  string(FIND "${body}" "\n```" close)
  if(close LESS 0)
    set(${out_text} "" PARENT_SCOPE)
    set(${out_end} -1 PARENT_SCOPE)
    return()
  endif()
  math(EXPR length "${close} + 1")
  string(SUBSTRING "${body}" 0 ${length} text)
  set(${out_text} "${text}" PARENT_SCOPE)
  math(EXPR end "${from} + ${open} + ${body_start} + ${close} + 4")
  set(${out_end} ${end} PARENT_SCOPE)
endfunction()

add_executable(docs_png_compare ${PROJECT_SOURCE_DIR}/tests/docs/png_compare.cpp)
target_link_libraries(docs_png_compare PRIVATE PNG::PNG)

add_custom_target(doc_images
  COMMENT "The pictures of docs/toolkit/img/ made again from the examples as they are")

set(SOFTKIT_DOC_NAMES)
foreach(doc IN LISTS SOFTKIT_DOCS)
  if(NOT EXISTS ${doc})
    continue()
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${doc})
  get_filename_component(doc_name ${doc} NAME_WE)
  string(TOLOWER ${doc_name} doc_name)
  file(READ ${doc} content)
  set(doc_dir ${SOFTKIT_DOC_OUT}/${doc_name})
  file(MAKE_DIRECTORY ${doc_dir})

  # The data files the document spells out ("<!-- file NAME -->").
  set(at 0)
  while(TRUE)
    string(SUBSTRING "${content}" ${at} -1 rest)
    string(REGEX MATCH "<!-- file ([A-Za-z0-9_.-]+) -->" marker "${rest}")
    if(NOT marker)
      break()
    endif()
    set(file_name ${CMAKE_MATCH_1})
    string(FIND "${rest}" "${marker}" found)
    math(EXPR at "${at} + ${found}")
    string(LENGTH "${marker}" marker_length)
    math(EXPR after "${at} + ${marker_length}")
    softkit_doc_block("${content}" ${after} text end)
    if(end LESS 0)
      message(FATAL_ERROR "${doc}: the file ${file_name} has no block after its marker")
    endif()
    softkit_doc_write(${doc_dir}/${file_name} "${text}")
    set(at ${end})
  endwhile()

  # The examples.
  set(at 0)
  while(TRUE)
    string(SUBSTRING "${content}" ${at} -1 rest)
    string(REGEX MATCH "<!-- example ([a-z0-9_]+)([^>]*) -->" marker "${rest}")
    if(NOT marker)
      break()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(settings "${CMAKE_MATCH_2}")
    string(FIND "${rest}" "${marker}" found)
    math(EXPR at "${at} + ${found}")
    string(LENGTH "${marker}" marker_length)
    math(EXPR after "${at} + ${marker_length}")
    softkit_doc_block("${content}" ${after} text end)
    if(end LESS 0)
      message(FATAL_ERROR "${doc}: the example ${name} has no block after its marker")
    endif()
    if(name IN_LIST SOFTKIT_DOC_NAMES)
      message(FATAL_ERROR "${doc}: a second example named ${name}")
    endif()
    list(APPEND SOFTKIT_DOC_NAMES ${name})
    set(at ${end})

    set(frames 1)
    set(input "")
    set(files "")
    set(link softkit::app)
    if(settings MATCHES "link=([A-Za-z0-9_:]+)")
      set(link ${CMAKE_MATCH_1})
    endif()
    if(settings MATCHES "frames=([0-9]+)")
      set(frames ${CMAKE_MATCH_1})
    endif()
    if(settings MATCHES "input=([A-Za-z0-9_.-]+)")
      set(input ${doc_dir}/${CMAKE_MATCH_1})
    endif()
    if(settings MATCHES "files=([A-Za-z0-9_./,-]+)")
      set(files ${CMAKE_MATCH_1})  # comma-separated, under the source tree
    endif()

    set(source_dir ${doc_dir}/${name})
    file(MAKE_DIRECTORY ${source_dir})
    softkit_doc_write(${source_dir}/main.cpp "${text}")
    set(target docex_${name})
    add_executable(${target} ${source_dir}/main.cpp)
    target_link_libraries(${target} PRIVATE ${link})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${source_dir})

    set(run_args
      -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${name} -DWORK_DIR=${source_dir}/run -DFRAMES=${frames}
      "-DINPUT=${input}" "-DFILES=${files}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DEXPECTED=${PROJECT_SOURCE_DIR}/docs/toolkit/img/${name}.png
      -DCOMPARE=$<TARGET_FILE:docs_png_compare> -DBUILD_DIR=${PROJECT_BINARY_DIR})
    add_test(NAME docs.example.${name}
      COMMAND ${CMAKE_COMMAND} ${run_args} -P ${PROJECT_SOURCE_DIR}/cmake/doc_example_run.cmake)
    add_custom_command(TARGET doc_images POST_BUILD
      COMMAND ${CMAKE_COMMAND} ${run_args} -DREGENERATE=ON -P ${PROJECT_SOURCE_DIR}/cmake/doc_example_run.cmake
      VERBATIM)
    add_dependencies(doc_images ${target})
  endwhile()
endforeach()
add_dependencies(doc_images docs_png_compare)

# A changed example fails its test: the tutorial's first example with its
# rectangle one column narrower, held to the tutorial's picture.
add_executable(docex_planted_moved ${PROJECT_SOURCE_DIR}/tests/docs/planted/tutorial_window_moved.cpp)
target_link_libraries(docex_planted_moved PRIVATE softkit::app)
add_test(NAME docs.planted_changed_example_fails
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:docex_planted_moved> -DNAME=tutorial_window
    -DWORK_DIR=${SOFTKIT_DOC_OUT}/planted_moved -DFRAMES=1 -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DEXPECTED=${PROJECT_SOURCE_DIR}/docs/toolkit/img/tutorial_window.png -DCOMPARE=$<TARGET_FILE:docs_png_compare>
    -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/doc_example_run.cmake)
set_tests_properties(docs.planted_changed_example_fails PROPERTIES PASS_REGULAR_EXPRESSION
  "the example tutorial_window no longer draws its picture: 100 of 64000 pixels differ, the first at \\(60, 50\\)")

# Every block of program text in the documents is an example with its
# picture shown beside it; the planted document shows the check failing.
add_test(NAME docs.examples_marked
  COMMAND ${CMAKE_COMMAND} "-DDOCS=${SOFTKIT_DOCS}" -DIMAGES=${PROJECT_SOURCE_DIR}/docs/toolkit/img
    -P ${PROJECT_SOURCE_DIR}/cmake/doc_examples_check.cmake)
add_test(NAME docs.planted_unmarked_example_fails
  COMMAND ${CMAKE_COMMAND} -DDOCS=${PROJECT_SOURCE_DIR}/tests/docs/planted/TOOLKIT.md
    -DIMAGES=${PROJECT_SOURCE_DIR}/docs/toolkit/img -P ${PROJECT_SOURCE_DIR}/cmake/doc_examples_check.cmake)
set_tests_properties(docs.planted_unmarked_example_fails PROPERTIES PASS_REGULAR_EXPRESSION
  "TOOLKIT.md:[0-9]+: a cpp block without an example marker.*TOOLKIT.md: the example tutorial_window does not show img/tutorial_window.png.*TOOLKIT.md: the example no_picture has no img/no_picture.png")

# The reference names every function and global of the umbrella's headers
# and of the front-end headers it lists; the planted header shows the
# check failing on a name it lacks.
set(SOFTKIT_REFERENCE_HEADERS softkit/app.h platform/host.h frontend/common/screenshot.h
  frontend/headless/headless_host.h frontend/host_either/host_either.h)
add_test(NAME docs.reference_complete
  COMMAND ${CMAKE_COMMAND} -DREFERENCE=${PROJECT_SOURCE_DIR}/docs/toolkit/REFERENCE.md
    -DSRC_DIR=${PROJECT_SOURCE_DIR}/src "-DHEADERS=${SOFTKIT_REFERENCE_HEADERS}"
    -P ${PROJECT_SOURCE_DIR}/cmake/doc_reference_check.cmake)
add_test(NAME docs.planted_undocumented_function_fails
  COMMAND ${CMAKE_COMMAND} -DREFERENCE=${PROJECT_SOURCE_DIR}/docs/toolkit/REFERENCE.md
    -DSRC_DIR=${PROJECT_SOURCE_DIR}/src
    "-DHEADERS=${SOFTKIT_REFERENCE_HEADERS};${PROJECT_SOURCE_DIR}/tests/docs/planted/undocumented.h"
    -P ${PROJECT_SOURCE_DIR}/cmake/doc_reference_check.cmake)
set_tests_properties(docs.planted_undocumented_function_fails PROPERTIES PASS_REGULAR_EXPRESSION
  "undocumented.h: planted::drawStar is not in [^\n]*REFERENCE.md\n.*undocumented.h: planted::starCount is not in.*2 of [0-9]+ public names are missing")
