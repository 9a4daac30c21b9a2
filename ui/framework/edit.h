// An edit control object: attached to a single-line or a multi-line edit
// control of a dialog.
#pragma once

#include "ui/framework/afx.h"

namespace vlk::ui {

// Text, selection and replacement of an edit control, whichever kind it is.
// Positions count UTF-16 code units, as the controls of both back ends do.
class CEdit {
 public:
  // Binds this object to a control of a dialog (once).
  void Attach(HWND control) noexcept { m_hWnd = control; }
  // The attached control, or null.
  HWND GetSafeHwnd() const noexcept { return m_hWnd; }

  // Length of the text in UTF-16 code units.
  int GetWindowTextLength() const;
  // The whole text.
  CString GetWindowText() const;
  // Replaces the whole text.
  void SetWindowText(const CString& text);
  // Selects from start to end (end -1: to the end of the text) and, unless
  // noScroll, scrolls the caret into view.
  void SetSel(int start, int end, bool noScroll = false);
  // Replaces the selection with text; canUndo false leaves nothing to undo.
  void ReplaceSel(const CString& text, bool canUndo = false);

 private:
  HWND m_hWnd = nullptr;
};

// The text of any control that has one (edit, button, label, group box); empty for null.
CString GetControlText(HWND control);
// Sets the text of any control that has one; nothing for null.
void SetControlText(HWND control, const CString& text);

}  // namespace vlk::ui
