// The Win32 back end of what every window object offers.
#include "ui/framework/wnd.h"

#include "ui/framework/Win32/win32.h"
#include <shellapi.h>

namespace vlk::ui {

void CWnd::SetTimer(int id, int elapseMs) {
  if (m_hWnd != nullptr) ::SetTimer(m_hWnd, static_cast<UINT_PTR>(id), static_cast<UINT>(elapseMs), nullptr);
}

void CWnd::KillTimer(int id) {
  if (m_hWnd != nullptr) ::KillTimer(m_hWnd, static_cast<UINT_PTR>(id));
}

void CWnd::PostMessage(int message) {
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, static_cast<UINT>(message), 0, 0);
}

void CWnd::DragAcceptFiles(bool accept) {
  if (m_hWnd != nullptr) ::DragAcceptFiles(m_hWnd, accept ? TRUE : FALSE);
}

}  // namespace vlk::ui
