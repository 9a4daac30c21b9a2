#include "ui/framework/win_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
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

void CCommandLineInfo::ParseParam(const QString& param, bool flag, bool last) {
  (void)last;
  if (!flag && m_strFileName.isEmpty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

CWinApp::CWinApp() noexcept { g_app = this; }

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
  bool flagsEnded = false;
  for (qsizetype i = 0; i < m_arguments.size(); ++i) {
    const QString& argument = m_arguments[i];
    const bool last = i + 1 == m_arguments.size();
    if (!flagsEnded && argument == QStringLiteral("--")) {
      flagsEnded = true;
    } else if (!flagsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
      info.ParseParam(argument.mid(1), true, last);
    } else {
      info.ParseParam(argument, false, last);
    }
  }
}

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
  // Qt's own texts (file dialogs, their questions) in the system's language, where installed.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  app->m_appName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (app->m_appName.isEmpty()) app->m_appName = executable;
  // Qt has taken its own options (-platform, -style ...) out already.
  app->m_arguments = QCoreApplication::arguments().mid(1);
  // The start-up routine runs the dialog and reports false, so no message loop follows.
  if (!app->InitInstance()) return 0;
  return QApplication::exec();
}

}  // namespace vlk::ui
