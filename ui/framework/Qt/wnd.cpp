// The Qt back end of what every window object offers: passed to its window.
#include "ui/framework/wnd.h"

#include <QWidget>

#include "ui/framework/Qt/window_port.h"

namespace vlk::ui {
namespace {

// The port of a window, or null for one without (no window yet, a view).
qt::WindowPort* Port(HWND window) noexcept { return dynamic_cast<qt::WindowPort*>(window); }

}  // namespace

void CWnd::SetTimer(int id, int elapseMs) {
  if (qt::WindowPort* port = Port(m_hWnd)) port->SetTimer(id, elapseMs);
}

void CWnd::KillTimer(int id) {
  if (qt::WindowPort* port = Port(m_hWnd)) port->KillTimer(id);
}

void CWnd::PostMessage(int message) {
  if (qt::WindowPort* port = Port(m_hWnd)) port->Post(message);
}

void CWnd::DragAcceptFiles(bool accept) {
  if (qt::WindowPort* port = Port(m_hWnd)) port->AcceptDrops(accept);
}

}  // namespace vlk::ui
