// vlkview's colour levels dialog: the amplitudes of the lowest and the highest
// colour, typed rather than dragged on the colour bar.
#pragma once

#include "render/waterfall_image.h"
#include "ui/framework/dialog.h"

namespace vlk::ui {

// The colour range typed as two amplitudes.
class CLevelsDlg : public CDialog {
 public:
  // A dialog filled with range.
  CLevelsDlg(const render::AmplitudeRange& range, CWnd* pParentWnd);

  // The range typed (after DoModal gave kIdOk): finite, low below high.
  const render::AmplitudeRange& Range() const noexcept { return m_range; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Return, OK: ends the dialog when the values make a range; else the note says why.
  void OnOK() override;

 private:
  CString m_low, m_high;
  render::AmplitudeRange m_range;
};

}  // namespace vlk::ui
