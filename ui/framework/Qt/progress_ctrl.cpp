/*
 * Drives a QProgressBar through a control handle, keeping the range in members because marquee
 * mode overwrites the bar's own; a handle that is no progress bar is ignored.
 */
#include "ui/framework/progress_ctrl.h"

#include <QProgressBar>

#include "ui/framework/dialog.h"

namespace vlk::ui {
namespace {

QProgressBar* Bar(HWND control) { return qobject_cast<QProgressBar*>(control); }

}  // namespace

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  if (QProgressBar* bar = Bar(m_hWnd); bar != nullptr && !m_marquee) bar->setRange(lower, upper);
}

void CProgressCtrl::SetPos(int pos) {
  // Dropped during a marquee, whose range of 0 to 0 has no positions. Otherwise clamped: with a
  // range of 0 to 100, 120 becomes 100.
  if (QProgressBar* bar = Bar(m_hWnd); bar != nullptr && !m_marquee) bar->setValue(qBound(m_lower, pos, m_upper));
}

int CProgressCtrl::GetPos() const {
  const QProgressBar* bar = Bar(m_hWnd);
  return bar != nullptr ? bar->value() : 0;
}

void CProgressCtrl::SetMarquee(bool on) {
  m_marquee = on;
  QProgressBar* bar = Bar(m_hWnd);
  if (bar == nullptr) return;
  // Qt shows a busy bar for an empty range.
  if (on) {
    bar->setRange(0, 0);
  } else {
    bar->setRange(m_lower, m_upper);
  }
}

}  // namespace vlk::ui
