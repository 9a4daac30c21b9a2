#include "ui/framework/win_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace vlk::ui {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

void CWinApp::SetAppVersion(const CString& version) {
  QCoreApplication::setApplicationVersion(QString::fromStdString(version));
}

HICON AfxLoadIcon(int id) {
  // An icon resource is the folder :/icons/<id> of the application's Qt
  // resources, one image per size.
  static std::map<int, QIcon> icons;
  auto [entry, added] = icons.try_emplace(id);
  if (added) {
    const QDir folder(QStringLiteral(":/icons/%1").arg(id));
    for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) entry->second.addFile(folder.filePath(file));
  }
  return entry->second.isNull() ? nullptr : &entry->second;
}

CString AfxGetAppName() {
  if (CWinApp* app = AfxGetApp(); app != nullptr && !app->m_appName.empty()) return app->m_appName;
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

bool AfxHasDisplay() {
#if defined(__APPLE__)
  return true;
#else
  return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY");
#endif
}

int AfxWinMain(int argc, char* argv[]) {
  const QString executable = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "")).completeBaseName();
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  if (!AfxHasDisplay()) {
    // Without this check Qt aborts with several lines about platform plugins.
    if (executable.isEmpty()) {
      std::fprintf(stderr, "%s\n", app->m_noDisplayText.c_str());
    } else {
      std::fprintf(stderr, "%s: %s\n", executable.toLocal8Bit().constData(), app->m_noDisplayText.c_str());
    }
    return 1;
  }
  QApplication application(argc, argv);
  // Qt's own texts (file dialogs, their questions) in the system's language, where installed.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(&qtTexts);
  }
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (name.isEmpty()) name = executable;
  app->m_appName = name.toStdString();
  // Desktops find the window's entry (and its icon) by this name.
  QGuiApplication::setDesktopFileName(name);
  // Qt has taken its own options (-platform, -style ...) out already.
  app->m_arguments.clear();
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) app->m_arguments.push_back(arguments[i].toStdString());
  // The start-up routine runs the dialog and reports false, so no message loop follows.
  if (!app->InitInstance()) return 0;
  app->m_exitCode = QApplication::exec();
  return app->ExitInstance();
}

}  // namespace vlk::ui
