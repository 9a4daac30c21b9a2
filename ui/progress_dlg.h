// The progress window of a long run (a conversion, a picture), and the worker thread that runs it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/converter.h"
#include "ui/framework/dialog.h"
#include "ui/framework/progress_ctrl.h"

namespace vlk::ui {

// A run on the worker thread (a conversion, or a picture's run told as one); it reports to the host it is given.
using ConversionJob = std::function<ConversionResult(ConversionHost& host)>;

// Runs a conversion on a worker thread while the dialog that started it takes
// no input. The window stays hidden for the first half second, so that a short
// run shows nothing; then it shows the bytes read of the recording's size (as
// the run found it on opening the files), the time left, and キャンセル, which
// (as Esc and the close box do) asks the run to stop.
class CProgressDlg : public CDialog {
 public:
  // How long a run goes on before the window shows.
  static constexpr std::chrono::milliseconds kShowDelay{500};

  // A run of job that reports to host.
  CProgressDlg(ConversionJob job, ConversionHost& host, CWnd* pParentWnd);
  // Asks a run still going to stop, and waits for it.
  ~CProgressDlg() override;
  CProgressDlg(const CProgressDlg&) = delete;
  CProgressDlg& operator=(const CProgressDlg&) = delete;

  // Runs the job; returns its result once it has ended and closed its files.
  // Log texts reach the host while the run goes on, in their order; alerts
  // once it has ended, so that no file is held while one is on the screen.
  ConversionResult Run();
  // Asks the run to stop at its next progress check (every 4 MiB of input),
  // and ends a wait of the file layer it is in (platform::RequestStop).
  void RequestStop();
  // Shows done bytes of total (when known) and the time left after seconds of running.
  void ShowProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds);

 protected:
  // Starts the worker and the refresh timer.
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  std::span<const MessageMapEntry> GetMessageMap() const override;
  // キャンセル, Esc and the close box ask the run to stop; the window goes once it has.
  void OnCancel() override;
  // A log-off is a Cancel: the run stops and closes its files before the program is ended.
  void OnEndSession() override;
  // Shows the window once the delay is over, and refreshes its figures.
  void OnTimer();
  // Hands the log texts the run has made so far to the host.
  void OnRunEvents();
  // The run has ended: stops the timer and ends the modal loop.
  void OnRunFinished();

  CProgressCtrl m_progress;  // control 1010

 private:
  class WorkerHost;
  // A log text or an alert, as the run made it.
  struct RunEvent {
    bool alert;
    std::string text;
  };

  void Queue(bool alert, std::string text);
  void DeliverEvents(bool alertsToo);

  static const MessageMapEntry messageMap[];

  // No size known yet, or none to know (a pipe).
  static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};

  ConversionJob m_job;
  ConversionHost& m_host;
  std::unique_ptr<WorkerHost> m_workerHost;
  std::mutex m_eventsMutex;
  std::deque<RunEvent> m_events;               // guarded by m_eventsMutex
  std::atomic<std::uint64_t> m_bytesRead{0};  // as the run last reported
  std::atomic<std::uint64_t> m_inputSize{kUnknownSize};
  std::atomic<bool> m_stop{false};
  ConversionResult m_result;                  // the worker's, read once it has ended
  std::chrono::steady_clock::time_point m_start;
  std::thread m_worker;
};

}  // namespace vlk::ui
