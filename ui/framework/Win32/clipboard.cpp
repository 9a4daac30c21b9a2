/*
 * Exchanges text with the Windows clipboard, between UTF-8 with LF line ends on the program's side
 * and UTF-16 with CR LF on the clipboard's.
 */
#include "ui/framework/clipboard.h"

#include <cstring>
#include <utility>

#include "ui/framework/Win32/win32.h"

namespace vlk::ui {

bool AfxSetClipboardText(const CString& text) {
  const std::wstring wide = win32::WithCrLf(win32::WideFromUtf8(text));
  // One unit more for the closing NUL, by which readers find the end: "ab" takes 3 * 2 = 6 bytes.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  void* locked = ::GlobalLock(memory);
  if (locked == nullptr) {
    ::GlobalFree(memory);
    return false;
  }
  std::memcpy(locked, wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  if (!::OpenClipboard(nullptr)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  // The clipboard owns the memory once it takes it.
  const bool taken = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  ::CloseClipboard();
  if (!taken) ::GlobalFree(memory);
  return taken;
}

CString AfxGetClipboardText() {
  if (!::OpenClipboard(nullptr)) return {};
  CString text;
  // Null when the clipboard holds no text; the result is then empty. The handle stays the
  // clipboard's, so it is not freed here.
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text = win32::Utf8FromWide(wide);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return win32::WithLf(std::move(text));
}

}  // namespace vlk::ui
