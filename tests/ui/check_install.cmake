# Installs the build into PREFIX and checks the files of the dialog and the
# viewer: the programs, the icons, the desktop entries (each opening one file,
# for the type of recordings, the viewer first) and that type. Where the
# desktop caches' programs were found (UPDATE_MIME_DATABASE,
# UPDATE_DESKTOP_DATABASE), the install has updated them: *.vlk and the
# version 3 header name the type, and the type both programs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
    bin/vlkconv
    share/icons/hicolor/32x32/apps/vlkconv.png
    share/icons/hicolor/16x16/apps/vlkconv.png
    share/applications/vlkconv.desktop
    share/mime/packages/vlkconv.xml)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

# Fails unless a line of file (binary files too) matches regex.
function(expect_line file regex)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not made by the install: ${file}")
  endif()
  file(STRINGS ${PREFIX}/${file} lines REGEX "${regex}")
  if(NOT lines)
    message(FATAL_ERROR "${file} has no line matching ${regex}")
  endif()
endfunction()

expect_line(share/applications/vlkconv.desktop "^Exec=vlkconv %f$")
expect_line(share/applications/vlkconv.desktop "^MimeType=application/x-vlk-recording[;]$")
if(VIEWER)
  foreach(path bin/vlkview share/applications/vlkview.desktop share/applications/mimeapps.list)
    if(NOT EXISTS ${PREFIX}/${path})
      message(FATAL_ERROR "not installed: ${path}")
    endif()
  endforeach()
  expect_line(share/applications/vlkview.desktop "^Exec=vlkview %f$")
  expect_line(share/applications/vlkview.desktop "^MimeType=application/x-vlk-recording[;]$")
  expect_line(share/applications/mimeapps.list "^application/x-vlk-recording=vlkview[.]desktop;vlkconv[.]desktop;$")
endif()
if(UPDATE_MIME_DATABASE)
  expect_line(share/mime/globs2 ":application/x-vlk-recording:[*][.]vlk$")
  expect_line(share/mime/types "^application/x-vlk-recording$")
  expect_line(share/mime/magic "^\\[[0-9]+:application/x-vlk-recording\\]$")
endif()
if(UPDATE_DESKTOP_DATABASE)
  if(VIEWER)
    expect_line(share/applications/mimeinfo.cache
                "^application/x-vlk-recording=(vlkconv[.]desktop;vlkview|vlkview[.]desktop;vlkconv)[.]desktop;$")
  else()
    expect_line(share/applications/mimeinfo.cache "^application/x-vlk-recording=vlkconv[.]desktop[;]$")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
