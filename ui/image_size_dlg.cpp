#include "ui/image_size_dlg.h"

#include <string>

#include "app/messages.h"
#include "render/picture_options.h"
#include "render/waterfall.h"
#include "ui/resources/export_dialog.h"

namespace vlk::ui {

CImageSizeDlg::CImageSizeDlg(std::uint32_t width, std::uint32_t height, CWnd* pParentWnd)
    : CDialog(resources::kImageSizeDialog, pParentWnd), m_width(std::to_string(width)), m_height(std::to_string(height)) {}

void CImageSizeDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_IMAGE_WIDTH, m_width);
  DDX_Text(pDX, IDC_IMAGE_HEIGHT, m_height);
}

void CImageSizeDlg::OnOK() {
  UpdateData(true);
  // The fields as the one --size of vlk2png, refused by the same rule and in the same words.
  const std::string size = m_width + "x" + m_height;
  if (!render::ParseSize(size, m_chosenWidth, m_chosenHeight)) {
    SetDlgItemText(IDC_IMAGE_SIZE_PROBLEM, SizeRefusalText(size, render::kMaxSide));
    return;
  }
  CDialog::OnOK();
}

}  // namespace vlk::ui
