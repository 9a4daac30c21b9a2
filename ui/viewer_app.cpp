#include "ui/viewer_app.h"

#include "app/messages.h"
#include "resources/string_table.h"
#include "resources/version.h"
#include "ui/app_start.h"
#include "ui/viewer_frame.h"

namespace vlk::ui {

CViewerApp::CViewerApp() = default;

CViewerApp::~CViewerApp() = default;

bool CViewerApp::InitInstance() {
  SetAppVersion(vlk::resources::kFileVersion);
  CFilesCommandLineInfo commandLine;
  ParseCommandLine(commandLine);
  m_pFrame = std::make_unique<CViewerFrame>();
  m_pFrame->Create();
  m_pMainWnd = m_pFrame.get();
  m_pFrame->ShowWindow(true);
  // A command line that cannot be followed is said so, and the window starts empty.
  if (!commandLine.m_options.empty()) {
    CString shown;
    for (const CString& option : commandLine.m_options) shown += (shown.empty() ? "" : " ") + DisplayPath(option);
    m_pFrame->MessageBox(AfxFormatString(vlk::resources::LoadString(IDS_VIEW_USAGE), {shown}));
  } else if (commandLine.m_files.size() > 1) {
    m_pFrame->MessageBox(AfxFormatString(vlk::resources::LoadString(IDS_VIEW_MANY_FILES),
                                         {std::to_string(commandLine.m_files.size())}));
  } else if (commandLine.m_files.size() == 1) {
    m_pFrame->OpenRecording(commandLine.m_files.front());
  }
  return true;
}

int CViewerApp::ExitInstance() {
  m_pMainWnd = nullptr;
  m_pFrame.reset();
  return CWinApp::ExitInstance();
}

}  // namespace vlk::ui
