// The Open and Save file dialogs, shown modally over their owner.
#pragma once

#include <memory>

#include "ui/framework/afx.h"
#include "ui/framework/wnd.h"

#ifndef OFN_HIDEREADONLY
// No read-only check box.
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
#endif
#ifndef OFN_OVERWRITEPROMPT
// Save: ask before an existing file is chosen (the question is plain text).
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
#endif
#ifndef OFN_FILEMUSTEXIST
// Open: only an existing file can be chosen (a Save dialog may name a new one).
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
#endif

namespace vlk::ui {

class FileDialogWindow;

// A modal file dialog: a filter of "description|pattern|...||" pairs, a default
// extension added to a typed name without one, and a starting file.
class CFileDialog {
 public:
  // An Open (openFileDialog) or Save dialog; flags are OFN_ bits.
  CFileDialog(bool openFileDialog, const CString& defaultExtension, const CString& fileName, unsigned flags,
              const CString& filter, CWnd* pParentWnd);
  virtual ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Shows the dialog; kIdOk when a file was chosen, kIdCancel otherwise.
  int DoModal();
  // The chosen file's full path.
  CString GetPathName() const { return m_pathName; }
  // The chosen file's extension without the dot; empty when its name has none.
  CString GetFileExt() const;
  // The file dialog's window while it is shown (the owner for a message box of OnFileNameOK).
  HWND GetSafeHwnd() const noexcept { return m_hWnd; }

 protected:
  // Called when the user chooses a file (GetPathName gives it); true refuses
  // the name and keeps the dialog open. The question about replacing a file
  // comes before it on Windows (the system asks) and after it under Qt.
  virtual bool OnFileNameOK();

 private:
  friend class FileDialogWindow;  // the back end's dialog

  bool m_bOpenFileDialog;
  CString m_defaultExtension;
  CString m_fileName;  // the file the dialog starts at
  unsigned m_flags;
  CString m_filter;
  CWnd* m_pParentWnd;
  CString m_pathName;
  HWND m_hWnd = nullptr;
  // Deletes the back end's part, which only the back end knows.
  struct WindowDeleter {
    void operator()(FileDialogWindow* window) const noexcept;
  };
  std::unique_ptr<FileDialogWindow, WindowDeleter> m_pWindow;  // the back end's part
};

}  // namespace vlk::ui
