#include "ui/framework/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "ui/framework/dialog.h"

namespace vlk::ui {
namespace {

// Qt's own file dialog, with the default extension added the way the common
// dialogs add it: to a typed name that has none, and on Open only when the
// name as typed does not exist but the name with the extension does.
class FileDialog final : public QFileDialog {
 public:
  FileDialog(QWidget* parent, bool open, QString defaultExtension)
      : QFileDialog(parent), m_open(open), m_defaultExtension(std::move(defaultExtension)) {}

  void accept() override {
    const QStringList files = selectedFiles();
    if (files.size() == 1 && !m_defaultExtension.isEmpty()) {
      const QFileInfo chosen(files.first());
      if (!chosen.isDir() && !chosen.fileName().isEmpty() && !chosen.fileName().contains(u'.')) {
        const QString extended = files.first() + u'.' + m_defaultExtension;
        if (!m_open || (!chosen.exists() && QFileInfo::exists(extended))) selectFile(extended);
      }
    }
    QFileDialog::accept();
  }

 private:
  bool m_open;
  QString m_defaultExtension;
};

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

CFileDialog::CFileDialog(bool openFileDialog, const QString& defaultExtension, const QString& fileName,
                         unsigned flags, const QString& filter, QWidget* parent)
    : m_dialog(std::make_unique<FileDialog>(parent, openFileDialog, defaultExtension)) {
  QFileDialog& dialog = *m_dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(openFileDialog && (flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                    : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
  dialog.setNameFilters(NameFilters(filter));
  dialog.setWindowModality(Qt::WindowModal);
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal() {
  if (m_dialog->exec() != QDialog::Accepted) return kIdCancel;
  const QStringList files = m_dialog->selectedFiles();
  if (files.isEmpty()) return kIdCancel;
  m_pathName = files.first();
  return kIdOk;
}

QString CFileDialog::GetPathName() const { return m_pathName; }

QString CFileDialog::GetFileExt() const {
  const QString name = QFileInfo(m_pathName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace vlk::ui
