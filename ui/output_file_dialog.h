// The Save dialog of an output the programs of ui/ write (a CSV, a picture):
// asks before replacing a file, and refuses a recording, which no output replaces.
#pragma once

#include "ui/framework/file_dialog.h"

namespace vlk::ui {

// A Save dialog for an output file of one kind.
class COutputFileDialog final : public CFileDialog {
 public:
  // A table's output, a CSV ("csvファイル(*.csv)") or an Excel workbook
  // ("xlsxファイル(*.xlsx)"), proposing fileName.
  COutputFileDialog(const CString& fileName, CWnd* pParentWnd);
  // An output of extension (no dot) by filter, proposing fileName.
  COutputFileDialog(const CString& extension, const CString& filter, const CString& fileName, CWnd* pParentWnd);

 protected:
  bool OnFileNameOK() override;
};

}  // namespace vlk::ui
