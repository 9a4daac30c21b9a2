# Checks each man page the build made (PAGES in MAN_DIR): groff renders it with
# every warning on and says nothing, `man -l` does the same, and it carries the
# sections NAME, SYNOPSIS, OPTIONS and EXIT STATUS and every option of the
# program's --help (BUILD/bin/PAGE; not for WINDOW_PAGES, whose programs show a
# window and have no --help). Then installs the build into PREFIX and asks
# `man -w` for each page there.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
foreach(tool GROFF MAN)
  if(NOT ${tool})
    message(FATAL_ERROR "${tool} not found: install groff-base and man-db (tools/install-deps.sh test)")
  endif()
endforeach()
# Pages hold UTF-8 (the Japanese texts a program prints); render them as a UTF-8 terminal shows them.
set(ENV{LC_ALL} C.UTF-8)
set(ENV{MANWIDTH} 80)

foreach(page ${PAGES})
  set(file ${MAN_DIR}/${page}.1)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not built: ${file}")
  endif()
  # -k: UTF-8 input, -t: tables, -ww: every warning.
  execute_process(COMMAND ${GROFF} -k -t -man -Tutf8 -ww -z ${file}
    RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff on ${page}.1 (status ${result}):\n${warnings}")
  endif()
  execute_process(COMMAND ${MAN} --warnings -l ${file}
    RESULT_VARIABLE result OUTPUT_VARIABLE shown ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l on ${page}.1 (status ${result}):\n${warnings}")
  endif()
  file(STRINGS ${file} sections REGEX "^[.]SH ")
  foreach(section NAME SYNOPSIS OPTIONS "EXIT STATUS")
    if(NOT ".SH ${section}" IN_LIST sections)
      message(FATAL_ERROR "${page}.1 has no section ${section} (it has: ${sections})")
    endif()
  endforeach()
  if(NOT shown MATCHES "\nNAME\n +${page} - ")
    message(FATAL_ERROR "${page}.1 does not show its name line:\n${shown}")
  endif()
  if(page IN_LIST WINDOW_PAGES)
    continue()
  endif()
  # Every option the program's --help lists has a place in its page.
  execute_process(COMMAND ${BUILD}/bin/${page} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${page} --help failed: ${result}")
  endif()
  string(REGEX MATCHALL "(^|[ ,])--?[a-z][a-z-]*" options "${help}")
  list(TRANSFORM options STRIP)
  list(TRANSFORM options REPLACE "^," "")
  list(REMOVE_DUPLICATES options)
  foreach(option ${options})
    set(pattern "${option}")  # letters and dashes only: literal in a regex
    if(NOT shown MATCHES "(^|[^a-z-])${pattern}([^a-z-]|$)")
      message(FATAL_ERROR "${page} --help lists ${option}, which ${page}.1 does not mention")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(ENV{MANPATH} ${PREFIX}/share/man)
foreach(page ${PAGES})
  execute_process(COMMAND ${MAN} -w ${page}
    RESULT_VARIABLE result OUTPUT_VARIABLE found ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT found STREQUAL "${PREFIX}/share/man/man1/${page}.1")
    message(FATAL_ERROR "man -w ${page} with MANPATH=${PREFIX}/share/man gave '${found}' (status ${result}) ${error}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
