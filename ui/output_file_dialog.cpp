#include "ui/output_file_dialog.h"

#include <string>

#include "app/messages.h"
#include "app/output_policy.h"
#include "ui/framework/dialog.h"

namespace vlk::ui {

COutputFileDialog::COutputFileDialog(const CString& fileName, CWnd* pParentWnd)
    : COutputFileDialog("csv", "csvファイル(*.csv)|*.csv|xlsxファイル(*.xlsx)|*.xlsx|すべてのファイル(*.*)|*.*||", fileName,
                        pParentWnd) {}

COutputFileDialog::COutputFileDialog(const CString& extension, const CString& filter, const CString& fileName,
                                     CWnd* pParentWnd)
    : CFileDialog(false, extension, fileName, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
                  pParentWnd) {}

bool COutputFileDialog::OnFileNameOK() {
  const std::string path = GetPathName();
  if (!HoldsRecording(path)) return false;
  AfxMessageBox(RecordingOutputAlertText(path), MB_ICONWARNING, GetSafeHwnd());
  return true;
}

}  // namespace vlk::ui
