#include "ui/framework/progress_ctrl.h"

#include <QProgressBar>

#include "ui/framework/dialog.h"

namespace vlk::ui {

void CProgressCtrl::Attach(QWidget* control) noexcept { m_bar = qobject_cast<QProgressBar*>(control); }

QWidget* CProgressCtrl::GetSafeHwnd() const noexcept { return m_bar; }

void CProgressCtrl::SetRange32(int lower, int upper) {
  m_lower = lower;
  m_upper = upper;
  if (m_bar != nullptr) m_bar->setRange(lower, upper);
}

void CProgressCtrl::SetPos(int pos) {
  if (m_bar != nullptr) m_bar->setValue(qBound(m_lower, pos, m_upper));
}

int CProgressCtrl::GetPos() const { return m_bar != nullptr ? m_bar->value() : 0; }

void CProgressCtrl::SetMarquee(bool on) {
  if (m_bar == nullptr) return;
  // Qt shows a busy bar for an empty range.
  if (on) {
    m_bar->setRange(0, 0);
  } else {
    m_bar->setRange(m_lower, m_upper);
  }
}

void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control) {
  if (control.GetSafeHwnd() == nullptr) control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

}  // namespace vlk::ui
