// Renders the vlkconv dialog after a conversion of a small sample recording
// into a PNG file, without a display.
// Usage: vlkconv-screenshot <output .png>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/vlkgen/samples.h"
#include "ui/converter_dlg.h"
#include "ui/resources/dialog_template.h"

namespace {

// The worked example: three bins at 2.4 GHz, two sweeps.
QByteArray SampleRecording() {
  const std::vector<unsigned char> bytes = vlk::gen::WorkedRecording();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vlkconv-screenshot <output .png>\n");
    return 2;
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString target = QString::fromLocal8Bit(argv[1]);

  QDir folder(QDir::tempPath() + QStringLiteral("/vlkconv-demo"));
  folder.mkpath(QStringLiteral("."));
  QFile input(folder.filePath(QStringLiteral("run1.vlk")));
  if (!input.open(QIODevice::WriteOnly) || input.write(SampleRecording()) < 0) return 1;
  input.close();

  vlk::ui::CConverterDlg dialog;
  dialog.m_inputPath = input.fileName();
  dialog.m_outputPath = folder.filePath(QStringLiteral("run1.csv"));
  dialog.show();
  static_cast<QPushButton*>(dialog.GetDlgItem(IDC_CONVERT))->click();
  dialog.GetDlgItem(IDOK)->setFocus();
  QApplication::processEvents();
  const bool saved = dialog.grab().save(target, "PNG");
  folder.removeRecursively();
  if (!saved) {
    std::fprintf(stderr, "vlkconv-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
