#include "ui/framework/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

#include "ui/framework/dialog.h"

namespace vlk::ui {

// Qt's own file dialog, with the default extension added the way the common
// dialogs add it (the chosen filter's, where it names one): to a typed name that has none, and on Open only when the
// name as typed does not exist but the name with the extension does. The
// chosen name then goes to the owner's OnFileNameOK and, where asked for, to
// the question about replacing an existing file.
class FileDialogWindow final : public QFileDialog {
 public:
  FileDialogWindow(CFileDialog& owner, QWidget* parent, bool open, QString defaultExtension,
                   bool confirmOverwrite)
      : QFileDialog(parent),
        m_owner(owner),
        m_open(open),
        m_defaultExtension(std::move(defaultExtension)),
        m_confirmOverwrite(confirmOverwrite) {}

  void accept() override {
    QStringList files = selectedFiles();
    if (files.size() == 1 && !m_defaultExtension.isEmpty()) {
      const QFileInfo chosen(files.first());
      if (!chosen.isDir() && !chosen.fileName().isEmpty() && !chosen.fileName().contains(u'.')) {
        const QString extended = files.first() + u'.' + Extension();
        if (!m_open || (!chosen.exists() && QFileInfo::exists(extended))) {
          selectFile(extended);
          files = QStringList{extended};
        }
      }
    }
    // A folder is entered by QFileDialog itself.
    if (files.size() == 1 && !QFileInfo(files.first()).isDir()) {
      m_owner.m_pathName = files.first().toStdString();
      if (m_owner.OnFileNameOK()) return;
      if (!m_open && m_confirmOverwrite && QFileInfo::exists(files.first()) && !ConfirmReplace(files.first())) {
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  // Qt's own question (in its translation), shown as plain text.
  bool ConfirmReplace(const QString& path) {
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }

  // The extension of the chosen filter when it names one ("*.xlsx"), as the
  // common dialogs take it; else the default extension.
  QString Extension() const {
    const QString filter = selectedNameFilter();
    const qsizetype open = filter.lastIndexOf(u'(');
    const QString pattern = open < 0 ? QString() : filter.mid(open + 1, filter.size() - open - 2);
    if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2 && !pattern.contains(u' ') &&
        !pattern.mid(2).contains(u'*')) {
      return pattern.mid(2);
    }
    return m_defaultExtension;
  }

  CFileDialog& m_owner;
  bool m_open;
  QString m_defaultExtension;
  bool m_confirmOverwrite;
};

namespace {

// "desc|pattern|desc|pattern||" as Qt name filters. The description is shown
// as it is; the pattern follows in parentheses that Qt hides, and "*.*" means
// every file, also one without an extension.
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
    }
    filters << parts[i] + u'(' + patterns.join(u' ') + u')';
  }
  return filters;
}

}  // namespace

CFileDialog::~CFileDialog() = default;

void CFileDialog::WindowDeleter::operator()(FileDialogWindow* window) const noexcept { delete window; }

int CFileDialog::DoModal() {
  const bool open = m_bOpenFileDialog;
  m_pWindow.reset(new FileDialogWindow(*this, m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr, open,
                                                 QString::fromStdString(m_defaultExtension),
                                                 (m_flags & OFN_OVERWRITEPROMPT) != 0));
  m_hWnd = m_pWindow.get();
  QFileDialog& dialog = *m_pWindow;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open && (m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The question about replacing a file is asked by FileDialogWindow, after OnFileNameOK.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilters(NameFilters(QString::fromStdString(m_filter)));
  dialog.setWindowModality(Qt::WindowModal);
  if (!m_fileName.empty()) dialog.selectFile(QString::fromStdString(m_fileName));

  const bool chosen = dialog.exec() == QDialog::Accepted;
  const QStringList files = dialog.selectedFiles();
  m_hWnd = nullptr;
  m_pWindow.reset();
  if (!chosen || files.isEmpty()) return kIdCancel;
  m_pathName = files.first().toStdString();
  return kIdOk;
}

}  // namespace vlk::ui
