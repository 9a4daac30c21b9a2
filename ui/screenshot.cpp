// Renders the vlkconv dialog after a conversion of a small sample recording
// into a PNG file, without a display.
// Usage: vlkconv-screenshot <output .png>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conversion/recording_format.h"
#include "ui/converter_dlg.h"

namespace {

// Three bins at 2.4 GHz, two sweeps.
QByteArray SampleRecording() {
  vlk::RecordingHeader header;
  header.fileVersion = 3;
  header.deviceVersion = 1;
  header.frequencyOffsetKHz = 2400000;
  header.frequencyResHz = 500000;
  header.binCount = 3;
  header.ampOffset = static_cast<std::uint32_t>(-110000);
  header.ampRes = 100;
  std::array<unsigned char, vlk::kHeaderSize> bytes{};
  vlk::EncodeHeader(header, bytes);
  QByteArray recording(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  const std::array<std::array<std::uint32_t, 5>, 2> sweeps{{{1262304000, 123456, 0, 100, 255},
                                                            {1262304001, 999999, 1, 2, 3}}};
  for (const auto& sweep : sweeps) {
    unsigned char record[11];
    vlk::WriteBigEndian(record, sweep[0], 4);
    vlk::WriteBigEndian(record + 4, sweep[1], 4);
    for (std::size_t i = 0; i < 3; ++i) record[8 + i] = static_cast<unsigned char>(sweep[2 + i]);
    recording.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return recording;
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
