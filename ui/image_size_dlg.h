// vlkview's question before a picture is written: the size of its plot area,
// each side 1 to render::kMaxSide as vlk2png's --size takes it.
#pragma once

#include <cstdint>

#include "ui/framework/dialog.h"

namespace vlk::ui {

// The width and height of the picture's plot area.
class CImageSizeDlg : public CDialog {
 public:
  // A dialog proposing width x height.
  CImageSizeDlg(std::uint32_t width, std::uint32_t height, CWnd* pParentWnd);

  // The size chosen (after DoModal gave kIdOk).
  std::uint32_t Width() const noexcept { return m_chosenWidth; }
  std::uint32_t Height() const noexcept { return m_chosenHeight; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Return, 次へ…: ends the dialog when both sides are in range; else says why, as vlk2png does.
  void OnOK() override;

 private:
  CString m_width, m_height;
  std::uint32_t m_chosenWidth = 0, m_chosenHeight = 0;
};

}  // namespace vlk::ui
