// A progress-bar control object, attached to a progress control of a dialog.
#pragma once

class QWidget;
class QProgressBar;

namespace vlk::ui {

struct CDataExchange;

// Range, position and busy look of a progress bar.
class CProgressCtrl {
 public:
  // Binds this object to a control of a dialog (once).
  void Attach(QWidget* control) noexcept;
  // The attached control, or null.
  QWidget* GetSafeHwnd() const noexcept;

  // Sets the range the position moves in.
  void SetRange32(int lower, int upper);
  // Moves the bar to pos (kept within the range).
  void SetPos(int pos);
  // The bar's position.
  int GetPos() const;
  // A bar that only shows that work goes on (no range known), or back to a range.
  void SetMarquee(bool on);

 private:
  QProgressBar* m_bar = nullptr;
  int m_lower = 0;
  int m_upper = 100;
};

// Attaches the control id to a progress-bar object, the first time only.
void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control);

}  // namespace vlk::ui
