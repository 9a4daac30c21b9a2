// The system clipboard as text.
#pragma once

#include "ui/framework/afx.h"

namespace vlk::ui {

// Puts UTF-8 text with "\n" line ends on the clipboard as the platform wants it
// (Qt: plain text; Win32: CF_UNICODETEXT with "\r\n"); false when it could not.
bool AfxSetClipboardText(const CString& text);

// The clipboard's text as UTF-8 ("\r\n" read as "\n"); empty when it holds none.
CString AfxGetClipboardText();

}  // namespace vlk::ui
