// Renders the vlkconv dialog after a conversion of a small sample recording
// into a PNG file, and the progress window of a long conversion into another,
// without a display.
// Usage: vlkconv-screenshot <dialog .png> [<progress window .png>]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/converter.h"
#include "tools/vlkgen/samples.h"
#include "ui/converter_dlg.h"
#include "ui/progress_dlg.h"
#include "ui/resources/dialog_template.h"

namespace {

// The worked example: three bins at 2.4 GHz, two sweeps.
QByteArray SampleRecording() {
  const std::vector<unsigned char> bytes = vlk::gen::WorkedRecording();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The progress window a third of the way through a 3 GiB recording.
bool SaveProgressWindow(const QString& target) {
  struct NoHost final : vlk::ConversionHost {
    void AppendLog(const std::string&) override {}
    void Alert(const std::string&) override {}
  } host;
  constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
  vlk::ui::CProgressDlg progress([](vlk::ConversionHost&) { return vlk::ConversionResult{}; }, host, nullptr);
  QWidget* window = progress.GetSafeHwnd();
  window->show();
  progress.ShowProgress(GiB + GiB / 5, 3 * GiB, 9.0);
  QApplication::processEvents();
  return window->grab().save(target, "PNG");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: vlkconv-screenshot <dialog .png> [<progress window .png>]\n");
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
  dialog.SetRecording(input.fileName().toStdString());  // as after Browse: run1.vlk, and run1.csv beside it
  dialog.GetSafeHwnd()->show();
  static_cast<QPushButton*>(dialog.GetDlgItem(IDC_CONVERT))->click();
  dialog.GetDlgItem(IDOK)->setFocus();
  QApplication::processEvents();
  const bool saved = dialog.GetSafeHwnd()->grab().save(target, "PNG");
  folder.removeRecursively();
  if (!saved) {
    std::fprintf(stderr, "vlkconv-screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3 && !SaveProgressWindow(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "vlkconv-screenshot: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
