// The framework's basic types: UTF-8 text, window and icon handles of the back
// end (Qt widgets on Linux, Win32 windows on Windows), message-box styles and
// the formatting of texts with numbered inserts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
struct HWND__;
struct HICON__;
#else
class QWidget;
class QIcon;
#endif

#ifndef MB_OK
// A message box with an OK button.
inline constexpr unsigned MB_OK = 0x00;
#endif
#ifndef MB_ICONWARNING
// A message box with the warning sign.
inline constexpr unsigned MB_ICONWARNING = 0x30;
#endif
#ifndef MB_ICONINFORMATION
// A message box with the information sign.
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
#endif
#ifndef MB_ICONQUESTION
// A message box with the question mark.
inline constexpr unsigned MB_ICONQUESTION = 0x20;
#endif
#ifndef MB_YESNO
// A message box with Yes and No buttons (Yes the default); it returns IDYES or IDNO.
inline constexpr unsigned MB_YESNO = 0x04;
#endif
#ifndef IDYES
// The answers of a MB_YESNO message box.
inline constexpr int IDYES = 6;
#endif
#ifndef IDNO
inline constexpr int IDNO = 7;
#endif
#ifndef WM_APP
// The first message number an application may use for its own messages.
inline constexpr int WM_APP = 0x8000;
#endif

namespace vlk::ui {

// Text as the framework takes and gives it: UTF-8.
using CString = std::string;
// A list of texts, such as file names.
using CStringArray = std::vector<CString>;

#ifdef _WIN32
// A window or control of the back end: a Win32 window handle.
using HWND = ::HWND__*;
// An icon of the back end: a Win32 icon handle.
using HICON = ::HICON__*;
#else
// A window or control of the back end: a Qt widget.
using HWND = QWidget*;
// An icon of the back end: a Qt icon with all its sizes.
using HICON = const QIcon*;
#endif

// Standard result codes of DoModal and message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// format with each "%1" .. "%9" replaced by that argument ("%%" gives "%").
CString AfxFormatString(std::string_view format, std::initializer_list<std::string_view> args);

}  // namespace vlk::ui
