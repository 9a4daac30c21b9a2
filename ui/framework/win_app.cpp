#include "ui/framework/win_app.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace vlk::ui {
namespace {

CWinApp* g_app = nullptr;

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

CWinApp::CWinApp() noexcept { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() noexcept { return g_app; }

QString AfxGetAppName() {
  if (g_app != nullptr && !g_app->m_appName.isEmpty()) return g_app->m_appName;
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool AfxHasDisplay() {
#if defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
         EnvironmentSet("WAYLAND_DISPLAY");
#endif
}

int AfxWinMain(int argc, char* argv[]) {
  const QString executable = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")).completeBaseName();
  if (!AfxHasDisplay()) {
    // Without this check Qt aborts with several lines about platform plugins.
    std::fprintf(stderr, "%s: no display to show the dialog on (DISPLAY is not set); vlk2csv converts without one\n",
                 executable.isEmpty() ? "vlkconv" : executable.toLocal8Bit().constData());
    return 1;
  }
  QApplication application(argc, argv);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->m_appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (app->m_appName.isEmpty()) app->m_appName = executable;
  // The start-up routine runs the dialog and reports false, so no message loop follows.
  if (!app->InitInstance()) return 0;
  return QApplication::exec();
}

}  // namespace vlk::ui
