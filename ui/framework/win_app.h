// The application object: one per process, started by AfxWinMain.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vlk::ui {

// What the command line asks the program to do; ParseParam takes it argument by argument.
class CCommandLineInfo {
 public:
  // What to do at start.
  enum ShellCommand {
    FileNew,   // nothing given: start empty
    FileOpen,  // open m_strFileName
  };

  virtual ~CCommandLineInfo() = default;
  // One argument: a flag (its first '-' removed: "--x" gives "-x") or a file name; last
  // tells the final argument. By default the first file name is the file to open
  // and flags are ignored.
  virtual void ParseParam(const QString& param, bool flag, bool last);

  ShellCommand m_nShellCommand = FileNew;  // what to do
  QString m_strFileName;                   // the file to open
};

// Base of the application class: a start-up routine and the application's name.
class CWinApp {
 public:
  // Registers this object as the process's application object.
  CWinApp() noexcept;
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The start-up routine; false ends the program without a message loop.
  virtual bool InitInstance() { return true; }
  // Asks for the 3-D look of dialog controls: Qt always draws the platform's look.
  void Enable3dControlsStatic() noexcept {}
  // Hands each argument of m_arguments to info.ParseParam; after "--" none is a flag.
  void ParseCommandLine(CCommandLineInfo& info) const;

  QString m_appName;             // the executable's name without extension
  QStringList m_arguments;       // the command line after the program's name
  QWidget* m_pMainWnd = nullptr; // the main window while it exists
};

// The process's application object, or null.
CWinApp* AfxGetApp() noexcept;
// The application's name: the executable's file name without its extension.
QString AfxGetAppName();
// True when there is a screen to show windows on (a display, or a Qt platform chosen explicitly).
bool AfxHasDisplay();
// The process: sets up Qt, runs the application object's start-up routine, ends.
int AfxWinMain(int argc, char* argv[]);

}  // namespace vlk::ui
