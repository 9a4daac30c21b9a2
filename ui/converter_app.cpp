#include "ui/converter_app.h"

#include <QApplication>

#include "ui/converter_dlg.h"
#include "resources/version.h"

namespace vlk::ui {

bool CConverterApp::InitInstance() {
  Enable3dControlsStatic();
  QCoreApplication::setApplicationVersion(QString::fromUtf8(resources::kFileVersion));
  QGuiApplication::setDesktopFileName(QStringLiteral("vlkconv"));

  CConverterDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace vlk::ui
