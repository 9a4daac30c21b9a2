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

 protected:
  // What a dialog and a frame window offer alike (made public by each); each
  // does nothing while the window does not exist.
  //
  // Starts (or restarts) the timer id, which elapses every elapseMs milliseconds.
  void SetTimer(int id, int elapseMs);
  // Stops the timer id.
  void KillTimer(int id);
  // Queues message for the message map; may be called from any thread while the window exists.
  void PostMessage(int message);
  // Lets files dropped anywhere on the window reach OnDropFiles.
  void DragAcceptFiles(bool accept = true);
};

}  // namespace vlk::ui
