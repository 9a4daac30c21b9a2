# Checks Windows executables: every DLL they import is part of Windows (the
# C++ runtime and the threads library are linked in), and their resources hold
# the version record 1.0.0.1 and the icon; the dialog vlkconv.exe also its
# dialog templates and its manifest, the viewer vlkview.exe its manifest (both:
# common controls 6, per-monitor DPI awareness).
# Usage: cmake -DOBJDUMP=... -DWINDRES=... -DPROGRAMS="a.exe;b.exe" -P check_windows_programs.cmake
cmake_minimum_required(VERSION 3.22)
set(system_dlls ADVAPI32 COMCTL32 COMDLG32 GDI32 KERNEL32 MSVCRT OLE32 SHELL32 USER32 UXTHEME VERSION WS2_32)

foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: objdump failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "${name}: no imports found")
  endif()
  foreach(import ${imports})
    string(REGEX REPLACE "DLL Name: ([^.]+)\\.[dD][lL][lL]" "\\1" dll "${import}")
    string(TOUPPER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(SEND_ERROR "${name} imports ${import}, which Windows does not provide: link it statically")
    endif()
  endforeach()

  execute_process(COMMAND ${WINDRES} -i ${program} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: the resources cannot be read")
  endif()
  set(expectations "FILEVERSION 1, 0, 0, 1" "PRODUCTVERSION 1, 0, 0, 1" "\"FileVersion\", \"1, 0, 0, 1\""
                   "128 14 /* RT_GROUP_ICON */")
  if(name STREQUAL "vlkconv.exe")
    # The dialog's windows are made from these templates, and the manifest asks for the common
    # controls 6 and for per-monitor DPI awareness.
    list(APPEND expectations "102 DIALOGEX" "103 DIALOGEX" "1 24 /* RT_MANIFEST */" "Microsoft.Windows.Common-Controls"
                             "PerMonitorV2")
  elseif(name STREQUAL "vlkview.exe")
    # The status bar is a common control of version 6, too; the frame follows the window's DPI.
    list(APPEND expectations "1 24 /* RT_MANIFEST */" "Microsoft.Windows.Common-Controls" "PerMonitorV2")
  endif()
  foreach(expected ${expectations})
    string(FIND "${rc}" "${expected}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "${name}: the resources lack ${expected}")
    endif()
  endforeach()
  message(STATUS "${name}: imports ${imports}; version 1.0.0.1 and icon 128 present")
endforeach()
