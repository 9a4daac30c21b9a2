// The application class of vlkview.
#pragma once

#include <memory>

#include "ui/framework/win_app.h"

namespace vlk::ui {

class CViewerFrame;

// Starts the viewer's window; the program ends when it closes.
class CViewerApp : public CWinApp {
 public:
  CViewerApp();
  ~CViewerApp() override;
  // Makes the main window, opens the recording named on the command line
  // (vlkview [FILE]) and reports true so that the message loop runs.
  bool InitInstance() override;
  // Destroys the window while the back end still exists.
  int ExitInstance() override;

 private:
  std::unique_ptr<CViewerFrame> m_pFrame;
};

}  // namespace vlk::ui
