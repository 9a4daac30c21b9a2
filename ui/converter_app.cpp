#include "ui/converter_app.h"

#include <QApplication>
#include <filesystem>
#include <system_error>

#include "ui/converter_dlg.h"
#include "ui/framework/dialog.h"
#include "resources/version.h"

namespace vlk::ui {
namespace {

// vlkconv [FILE]: the files and the options given.
class CConverterCommandLineInfo final : public CCommandLineInfo {
 public:
  void ParseParam(const QString& param, bool flag, bool last) override {
    (void)last;
    if (flag) {
      m_options << u'-' + param;
    } else {
      m_files << param;
    }
  }

  QStringList m_files;
  QStringList m_options;
};

// A path as the file dialog gives it: absolute, so the log and the proposal name the same folder.
QString AbsolutePath(const QString& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path.toStdString(), ec);
  return ec ? path : QString::fromStdString(absolute.lexically_normal().string());
}

}  // namespace

bool CConverterApp::InitInstance() {
  Enable3dControlsStatic();
  QCoreApplication::setApplicationVersion(QString::fromUtf8(resources::kFileVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("vlkconv"));

  CConverterCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  const QString problem = commandLine.m_options.isEmpty() ? RecordingFilesProblem(commandLine.m_files)
                                                          : UnknownOptionsProblem(commandLine.m_options);
  // A command line that cannot be followed is said so, and the dialog starts empty.
  if (!problem.isEmpty()) AfxMessageBox(problem, QMessageBox::Warning, nullptr);

  CConverterDlg dialog;
  if (problem.isEmpty() && commandLine.m_files.size() == 1) {
    dialog.SetRecording(AbsolutePath(commandLine.m_files.first()));
  }
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace vlk::ui
