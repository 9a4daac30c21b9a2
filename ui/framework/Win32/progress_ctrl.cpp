/*
 * Drives a native progress bar by window messages; a range set during marquee mode waits in
 * m_lower and m_upper until SetMarquee(false) sends it.
 */
#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <commctrl.h>

#include <algorithm>

#include "ui/framework/progress_ctrl.h"

namespace vlk::ui {

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  if (m_hWnd != nullptr && !m_marquee) {
    ::SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
  }
}

// std::clamp needs ordered bounds, so a range of 10 to 5 is treated as 10 to 10 and every position
// becomes 10.
void CProgressCtrl::SetPos(int pos) {
  if (m_hWnd == nullptr) return;
  ::SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(std::clamp(pos, m_lower, std::max(m_lower, m_upper))), 0);
}

int CProgressCtrl::GetPos() const {
  return m_hWnd != nullptr ? static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)) : 0;
}

void CProgressCtrl::SetMarquee(bool on) {
  // Setting the same state again would restart the animation at every refresh.
  if (m_hWnd == nullptr || on == m_marquee) return;
  m_marquee = on;
  const LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  // PBM_SETMARQUEE needs the PBS_MARQUEE style, so the style goes on before the animation starts
  // and comes off after it stops.
  if (on) {
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style | PBS_MARQUEE);
    ::SendMessageW(m_hWnd, PBM_SETMARQUEE, TRUE, 0);
  } else {
    ::SendMessageW(m_hWnd, PBM_SETMARQUEE, FALSE, 0);
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    ::SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(m_lower), static_cast<LPARAM>(m_upper));
  }
}

}  // namespace vlk::ui
