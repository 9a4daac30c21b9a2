// The Win32 back end's shared pieces: the Windows headers (without the A/W
// macros that would rename the framework's own methods), text at the Win32
// boundary, and the icons AfxLoadIcon hands out.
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

#include <string>

#include "platform/text.h"
#include "ui/framework/afx.h"

namespace vlk::ui::win32 {

using platform::Utf8FromWide;
using platform::WideFromUtf8;

// The small-size icon of the resource an AfxLoadIcon icon came from; icon itself
// when it came from elsewhere.
HICON SmallIcon(HICON icon);

// True for a multi-line edit control, whose text has CR LF line ends.
bool IsMultiLineEdit(HWND control);

// text with each lone LF made CR LF, as a multi-line edit control wants it.
std::wstring WithCrLf(std::wstring_view text);

// text with each CR LF made LF, as the framework gives texts.
CString WithLf(std::string text);

}  // namespace vlk::ui::win32
