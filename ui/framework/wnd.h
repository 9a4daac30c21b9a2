// The base of window objects: the back end's window while it exists.
#pragma once

#include "ui/framework/afx.h"

namespace vlk::ui {

// A window object; m_hWnd is its window while one exists.
class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // The window, or null before it is created and after it is gone.
  HWND GetSafeHwnd() const noexcept { return m_hWnd; }
  // The dialog object whose window hwnd is, or null for any other window.
  static CWnd* FromHandle(HWND hwnd) noexcept;

  HWND m_hWnd = nullptr;  // the window while it exists
};

}  // namespace vlk::ui
