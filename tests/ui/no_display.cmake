# The programs with windows, started without a display, say so on stderr
# under their own name and end with status 1.
# Usage: cmake [-DEMULATOR=wine-run] -DDIALOG=.../vlkconv -DVIEWER=.../vlkview -P no_display.cmake
#        (VIEWER may be empty; a Windows program's line may end in CR LF)
cmake_minimum_required(VERSION 3.22)

function(expect_no_display program expected)
  execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${EMULATOR} ${program}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  string(REPLACE "\r\n" "\n" err "${err}")
  if(NOT status EQUAL 1 OR NOT err STREQUAL expected OR NOT out STREQUAL "")
    message(SEND_ERROR "${program}: status ${status}, stderr [${err}], stdout [${out}]; "
                       "expected status 1 and [${expected}]")
  endif()
endfunction()

expect_no_display("${DIALOG}"
  "vlkconv: no display to show the dialog on (DISPLAY is not set); vlk2csv converts without one\n")
if(VIEWER)
  expect_no_display("${VIEWER}" "vlkview: no display to show the window on (DISPLAY is not set)\n")
endif()
