#include "ui/levels_dlg.h"

#include <cstdio>

#include "render/picture_options.h"
#include "ui/resources/levels_dialog.h"

namespace vlk::ui {
namespace {

// A level to two decimals at most, without trailing zeros: "-97.5", "-40".
CString FormatLevel(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  CString level = text;
  while (level.find('.') != CString::npos && (level.back() == '0' || level.back() == '.')) {
    const bool point = level.back() == '.';
    level.pop_back();
    if (point) break;
  }
  return level == "-0" ? "0" : level;
}

}  // namespace

CLevelsDlg::CLevelsDlg(const render::AmplitudeRange& range, CWnd* pParentWnd)
    : CDialog(resources::kLevelsDialog, pParentWnd), m_range(range) {
  m_low = FormatLevel(range.low);
  m_high = FormatLevel(range.high);
}

void CLevelsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_LEVELS_LOW, m_low);
  DDX_Text(pDX, IDC_LEVELS_HIGH, m_high);
}

void CLevelsDlg::OnOK() {
  UpdateData(true);
  render::AmplitudeRange range;
  if (!render::ParseRange(m_low + ":" + m_high, range)) {
    SetDlgItemText(IDC_LEVELS_NOTE, "下端と上端には数を入れてください(下端が上端より小さく)。例: -110 と -40");
    return;
  }
  m_range = range;
  CDialog::OnOK();
}

}  // namespace vlk::ui
