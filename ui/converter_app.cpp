#include "ui/converter_app.h"

#include <filesystem>
#include <system_error>

#include "ui/converter_dlg.h"
#include "ui/framework/dialog.h"
#include "platform/text.h"
#include "resources/version.h"

namespace vlk::ui {
namespace {

// vlkconv [FILE]: the files and the options given.
class CConverterCommandLineInfo final : public CCommandLineInfo {
 public:
  void ParseParam(const CString& param, bool flag, bool last) override {
    (void)last;
    if (flag) {
      m_options.push_back('-' + param);
    } else {
      m_files.push_back(param);
    }
  }

  CStringArray m_files;
  CStringArray m_options;
};

// A path as the file dialog gives it: absolute, so the log and the proposal name the same folder.
CString AbsolutePath(const CString& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(path), ec);
  if (ec) return path;
  return platform::Utf8FromPath(absolute.lexically_normal());
}

}  // namespace

bool CConverterApp::InitInstance() {
  SetAppVersion(resources::kFileVersion);
  CConverterCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  const CString problem = commandLine.m_options.empty() ? RecordingFilesProblem(commandLine.m_files)
                                                       : UnknownOptionsProblem(commandLine.m_options);
  // A command line that cannot be followed is said so, and the dialog starts empty.
  if (!problem.empty()) AfxMessageBox(problem, MB_ICONWARNING, nullptr);

  CConverterDlg dialog;
  if (problem.empty() && commandLine.m_files.size() == 1) {
    dialog.SetRecording(AbsolutePath(commandLine.m_files.front()));
  }
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace vlk::ui
