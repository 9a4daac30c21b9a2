// The dialog's conversion without a screen: the run vlkconv's 変換 button
// starts (the same call, options and progress window, offscreen), timed from
// the progress window's start to the run's end. Prints the seconds, or fails.
// Usage: QT_QPA_PLATFORM=offscreen dialog_bench INPUT OUTPUT
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/converter.h"
#include "ui/progress_dlg.h"

namespace {

// Takes the texts as the dialog's log and alerts would, without showing them.
class QuietHost final : public vlk::ConversionHost {
 public:
  void AppendLog(const std::string& text) override { log += text; }
  void Alert(const std::string& text) override { alerts += text; }
  std::string log, alerts;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dialog_bench INPUT OUTPUT\n");
    return 2;
  }
  const std::string input = argv[1], output = argv[2];
  QApplication application(argc, argv);
  QuietHost host;
  vlk::RunSession session;
  {
    // vlkconv shows its dialog before any run: the first window's start (fonts, styles) is not the run's.
    vlk::ui::CProgressDlg warmUp([](vlk::ConversionHost&) { return vlk::ConversionResult{}; }, host, nullptr);
    (void)warmUp.Run();
  }
  const auto start = std::chrono::steady_clock::now();
  vlk::ConversionResult result;
  {
    vlk::ui::CProgressDlg run(
        [&](vlk::ConversionHost& runHost) {
          return vlk::RunConversion(input, output, runHost, {.sync = true}, &session);
        },
        host, nullptr);
    result = run.Run();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result.Succeeded()) {
    std::fprintf(stderr, "dialog_bench: %s", host.alerts.c_str());
    return 1;
  }
  std::printf("%.6f\n", seconds);
  return 0;
}
