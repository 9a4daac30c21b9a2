// The Win32 back end's shared pieces: the Windows headers (without the A/W
// macros and RGB, which would rename the framework's own functions), text at
// the Win32 boundary, the icons AfxLoadIcon hands out and the frames'
// accelerators for the message loop.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef PostMessage
#undef MessageBox
#undef GetWindowText
#undef GetWindowTextLength
#undef SetWindowText
#undef SetDlgItemText
#undef RGB

#include <string>

#include "platform/text.h"
#include "ui/framework/afx.h"

namespace vlk::ui::win32 {

using platform::Utf8FromWide;
using platform::WideFromUtf8;

// The small-size icon of the resource an AfxLoadIcon icon came from; icon itself
// when it came from elsewhere.
HICON SmallIcon(HICON icon);

// Runs the accelerators of the frame window that msg is for (or a window
// inside it); true when one of them took the message, which is then handled.
bool TranslateFrameAccelerator(MSG& msg);

// True for a multi-line edit control, whose text has CR LF line ends.
bool IsMultiLineEdit(HWND control);

// text with each lone LF made CR LF, as a multi-line edit control wants it.
std::wstring WithCrLf(std::wstring_view text);

// text with each CR LF made LF, as the framework gives texts.
CString WithLf(std::string text);

}  // namespace vlk::ui::win32
