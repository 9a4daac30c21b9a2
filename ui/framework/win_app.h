// The application object: one per process, started by AfxWinMain.
#pragma once

#include "ui/framework/afx.h"

namespace vlk::ui {

class CWnd;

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
  virtual void ParseParam(const CString& param, bool flag, bool last);

  ShellCommand m_nShellCommand = FileNew;  // what to do
  CString m_strFileName;                   // the file to open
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
  // Runs once the message loop has ended, while the back end still exists; its result is the exit code.
  virtual int ExitInstance() { return m_exitCode; }
  // Hands each argument of m_arguments to info.ParseParam; after "--" none is a flag.
  void ParseCommandLine(CCommandLineInfo& info) const;
  // Tells the desktop the program's version (Windows reads it from the version resource).
  void SetAppVersion(const CString& version);

  CString m_appName;           // the executable's name without extension
  CStringArray m_arguments;    // the command line after the program's name (UTF-8)
  CWnd* m_pMainWnd = nullptr;  // the main window while it exists
  int m_exitCode = 0;          // what the message loop ended with
  // What the program says after its name when there is no screen to show its windows on.
  CString m_noDisplayText = "no display to show the window on (DISPLAY is not set)";
};

// The icon resource id of the program, in all its sizes, or null when there is
// none; it lives as long as the process.
HICON AfxLoadIcon(int id);
// The process's application object, or null.
CWinApp* AfxGetApp() noexcept;
// The application's name: the executable's file name without its extension.
CString AfxGetAppName();
// True when there is a screen to show windows on (on Windows when a window can be
// made; on Linux a display, or a Qt platform chosen explicitly).
bool AfxHasDisplay();
// The process: sets up the back end, runs the application object's start-up routine, ends.
// The arguments are UTF-8 (platform::ProgramStart).
int AfxWinMain(int argc, char* argv[]);

}  // namespace vlk::ui
