// A progress-bar control object, attached to a progress control of a dialog.
#pragma once

#include "ui/framework/afx.h"

namespace vlk::ui {

struct CDataExchange;

// Range, position and busy look of a progress bar.
class CProgressCtrl {
 public:
  // Binds this object to a control of a dialog (once).
  void Attach(HWND control) noexcept { m_hWnd = control; }
  // The attached control, or null.
  HWND GetSafeHwnd() const noexcept { return m_hWnd; }

  // Sets the range the position moves in.
  void SetRange32(int lower, int upper);
  // Moves the bar to pos (kept within the range).
  void SetPos(int pos);
  // The bar's position.
  int GetPos() const;
  // A bar that only shows that work goes on (no range known), or back to a range.
  void SetMarquee(bool on);

 private:
  HWND m_hWnd = nullptr;
  int m_lower = 0;
  int m_upper = 100;
  bool m_marquee = false;
};

// Attaches the control id to a progress-bar object, the first time only.
void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control);

}  // namespace vlk::ui
