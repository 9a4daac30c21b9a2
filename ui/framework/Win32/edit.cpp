/*
 * Reads and writes the text of edit controls, converting between the program's UTF-8 with LF and
 * the UTF-16 that Windows takes. Multi-line edits need CR LF line ends, so both directions ask
 * IsMultiLineEdit first; other controls get their text unchanged. The two line-end converters also
 * serve the clipboard.
 */
#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <algorithm>
#include <string>

#include "ui/framework/edit.h"

namespace vlk::ui {
namespace win32 {

bool IsMultiLineEdit(HWND control) {
  wchar_t className[16] = {};
  if (::GetClassNameW(control, className, 16) == 0 || ::lstrcmpiW(className, L"Edit") != 0) return false;
  return (::GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE) != 0;
}

std::wstring WithCrLf(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR already there is not doubled: "a\nb" and "a\r\nb" both give "a\r\nb".
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) result += L'\r';
    result += text[i];
  }
  return result;
}

CString WithLf(std::string text) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops only a CR before an LF; a lone one stays. Compacting in place works because out never
    // passes i.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
  return text;
}

}  // namespace win32

namespace {

// text as the control takes it: CR LF line ends in a multi-line edit.
std::wstring ControlForm(HWND control, const CString& text) {
  const std::wstring wide = win32::WideFromUtf8(text);
  return win32::IsMultiLineEdit(control) ? win32::WithCrLf(wide) : wide;
}

}  // namespace

// Counts UTF-16 units as the control holds them, CRs included, so it can differ from the size of
// GetWindowText's result.
int CEdit::GetWindowTextLength() const { return m_hWnd != nullptr ? ::GetWindowTextLengthW(m_hWnd) : 0; }

CString CEdit::GetWindowText() const { return GetControlText(m_hWnd); }

void CEdit::SetWindowText(const CString& text) { SetControlText(m_hWnd, text); }

void CEdit::SetSel(int start, int end, bool noScroll) {
  if (m_hWnd == nullptr) return;
  const int length = GetWindowTextLength();
  // A negative end means the end of the text: SetSel(0, -1) selects everything.
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0, length);
  ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  if (!noScroll) ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::ReplaceSel(const CString& text, bool canUndo) {
  if (m_hWnd == nullptr) return;
  const std::wstring wide = ControlForm(m_hWnd, text);
  ::SendMessageW(m_hWnd, EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
}

CString GetControlText(HWND control) {
  if (control == nullptr) return {};
  const int length = ::GetWindowTextLengthW(control);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  // Cut to what was really copied, since the length asked for beforehand may be too large.
  wide.resize(static_cast<std::size_t>(::GetWindowTextW(control, wide.data(), length + 1)));
  const CString text = win32::Utf8FromWide(wide);
  return win32::IsMultiLineEdit(control) ? win32::WithLf(text) : text;
}

void SetControlText(HWND control, const CString& text) {
  if (control == nullptr) return;
  ::SetWindowTextW(control, ControlForm(control, text).c_str());
}

}  // namespace vlk::ui
