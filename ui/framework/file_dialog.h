// The Open and Save file dialogs, shown modally over their owner.
#pragma once

#include <QString>
#include <memory>

class QWidget;
class QFileDialog;

namespace vlk::ui {

class FileDialogWindow;

// Options of a file dialog.
enum FileDialogFlags : unsigned {
  OFN_FILEMUSTEXIST = 1u << 0,    // Open: only an existing file can be chosen (a Save dialog may name a new one)
  OFN_HIDEREADONLY = 1u << 1,     // no read-only check box (Qt's dialog has none)
  OFN_OVERWRITEPROMPT = 1u << 2,  // Save: ask before an existing file is chosen (the question is plain text)
};

// A modal file dialog: a filter of "description|pattern|...||" pairs, a default
// extension added to a typed name without one, and a starting file.
class CFileDialog {
 public:
  // An Open (openFileDialog) or Save dialog.
  CFileDialog(bool openFileDialog, const QString& defaultExtension, const QString& fileName,
              unsigned flags, const QString& filter, QWidget* parent);
  virtual ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Shows the dialog; kIdOk when a file was chosen, kIdCancel otherwise.
  int DoModal();
  // The chosen file's full path.
  QString GetPathName() const;
  // The chosen file's extension without the dot; empty when its name has none.
  QString GetFileExt() const;
  // The file dialog's window while it exists (the owner for a message box of OnFileNameOK).
  QWidget* GetSafeHwnd() const noexcept;

 protected:
  // Called when the user chooses a file (GetPathName gives it), before the
  // question about replacing it; true refuses the name and keeps the dialog open.
  virtual bool OnFileNameOK();

 private:
  friend class FileDialogWindow;

  std::unique_ptr<QFileDialog> m_dialog;
  QString m_pathName;
};

}  // namespace vlk::ui
