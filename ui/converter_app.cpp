#include "ui/converter_app.h"

#include "ui/app_start.h"
#include "ui/converter_dlg.h"
#include "ui/framework/dialog.h"
#include "resources/version.h"

namespace vlk::ui {

CConverterApp::CConverterApp() {
  m_noDisplayText = "no display to show the dialog on (DISPLAY is not set); vlk2csv converts without one";
}

bool CConverterApp::InitInstance() {
  SetAppVersion(resources::kFileVersion);
  CFilesCommandLineInfo commandLine;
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
