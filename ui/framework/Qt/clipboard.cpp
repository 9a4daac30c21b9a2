#include "ui/framework/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace vlk::ui {

bool AfxSetClipboardText(const CString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

CString AfxGetClipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return {};
  return clipboard->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toStdString();
}

}  // namespace vlk::ui
