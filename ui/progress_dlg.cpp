#include "ui/progress_dlg.h"

#include <algorithm>
#include <utility>

#include "app/progress.h"
#include "platform/stop_signal.h"
#include "resources/string_table.h"
#include "ui/resources/dialog_template.h"

namespace vlk::ui {
namespace {

// Messages the worker posts to the window.
constexpr int WM_RUN_EVENTS = WM_APP + 1;    // log texts or an alert are queued
constexpr int WM_RUN_FINISHED = WM_APP + 2;  // the run has ended and closed its files

// The timer that shows the window and refreshes its figures.
constexpr int kRefreshTimer = 1;
constexpr int kRefreshMs = 100;

}  // namespace

// The run's host on the worker thread: queues texts for the window's thread
// and answers the progress checks.
class CProgressDlg::WorkerHost final : public ConversionHost {
 public:
  explicit WorkerHost(CProgressDlg& dialog) : m_dialog(dialog) {}
  void AppendLog(const std::string& text) override { m_dialog.Queue(false, text); }
  void Alert(const std::string& text) override { m_dialog.Queue(true, text); }
  void FilesOpened(const OpenedFiles& files) override {
    if (files.inputSize) m_dialog.m_inputSize.store(*files.inputSize, std::memory_order_relaxed);
  }
  bool Continue(std::uint64_t bytesRead) override {
    m_dialog.m_bytesRead.store(bytesRead, std::memory_order_relaxed);
    return !m_dialog.m_stop.load();
  }
  const std::atomic<bool>* StopFlag() const noexcept override { return &m_dialog.m_stop; }

 private:
  CProgressDlg& m_dialog;
};

const MessageMapEntry CProgressDlg::messageMap[] = {
    {MessageEvent::Timer, kRefreshTimer, AfxHandler(&CProgressDlg::OnTimer)},
    {MessageEvent::Message, WM_RUN_EVENTS, AfxHandler(&CProgressDlg::OnRunEvents)},
    {MessageEvent::Message, WM_RUN_FINISHED, AfxHandler(&CProgressDlg::OnRunFinished)},
};

CProgressDlg::CProgressDlg(ConversionJob job, ConversionHost& host, CWnd* pParentWnd)
    : CDialog(resources::kProgressDialog, pParentWnd),
      m_job(std::move(job)),
      m_host(host),
      m_workerHost(std::make_unique<WorkerHost>(*this)) {}

CProgressDlg::~CProgressDlg() {
  RequestStop();
  if (m_worker.joinable()) m_worker.join();
  platform::SetRunGoing(false);
  platform::ClearStopRequest();
}

std::span<const MessageMapEntry> CProgressDlg::GetMessageMap() const { return messageMap; }

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
}

bool CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_progress.SetRange32(0, 1000);
  ShowProgress(0, std::nullopt, 0);
  // The window exists from here on, so the worker's messages and the timer have somewhere to go.
  m_start = std::chrono::steady_clock::now();
  platform::ClearStopRequest();  // the last run's Cancel is not this one's
  if (m_stop.load()) platform::RequestStop();
  platform::SetRunGoing(true);  // SIGTERM (a log-out) is now this run's Cancel
  m_worker = std::thread([this] {
    m_result = m_job(*m_workerHost);
    PostMessage(WM_RUN_FINISHED);
  });
  SetTimer(kRefreshTimer, kRefreshMs);
  return true;
}

ConversionResult CProgressDlg::Run() {
  DoModal();
  if (m_worker.joinable()) m_worker.join();
  platform::SetRunGoing(false);
  // Stopped by SIGTERM (a log-out): the files are closed, and the process ends as it was asked to.
  if (platform::StopSignal() != 0) platform::EndByStopSignal();
  platform::ClearStopRequest();
  DeliverEvents(true);
  return m_result;
}

void CProgressDlg::RequestStop() {
  if (m_stop.exchange(true)) return;
  // A run waiting in the file layer (a FIFO nobody reads, a stalled reader) gives up too.
  platform::RequestStop();
  SetDlgItemText(IDC_PROGRESS_TEXT, CString(resources::LoadString(IDS_PROGRESS_STOPPING)));
}

void CProgressDlg::ShowProgress(std::uint64_t done, std::optional<std::uint64_t> total, double seconds) {
  if (m_stop.load()) return;  // the window says it is stopping
  CString figures = ByteCount(static_cast<double>(done));
  // Without a size (a pipe, or before the files are open) the bar only shows that work goes on.
  m_progress.SetMarquee(!total || *total == 0);
  if (total) {
    figures = AfxFormatString(resources::LoadString(IDS_PROGRESS_OF_TOTAL),
                              {figures, ByteCount(static_cast<double>(*total))});
    if (*total > 0) m_progress.SetPos(static_cast<int>(std::min(done, *total) * 1000 / *total));
  }
  if (const auto left = SecondsLeft(done, total, seconds)) {
    figures += "    " + AfxFormatString(resources::LoadString(IDS_PROGRESS_TIME_LEFT), {Duration(*left)});
  }
  SetDlgItemText(IDC_PROGRESS_TEXT, figures);
}

void CProgressDlg::OnCancel() { RequestStop(); }

void CProgressDlg::OnEndSession() {
  RequestStop();
  if (m_worker.joinable()) m_worker.join();  // within a second: every wait of the file layer gives up
}

void CProgressDlg::OnTimer() {
  // SIGTERM or a log-off is a Cancel.
  if (platform::StopSignal() != 0) RequestStop();
  const auto elapsed = std::chrono::steady_clock::now() - m_start;
  if (elapsed < kShowDelay) return;
  const std::uint64_t size = m_inputSize.load(std::memory_order_relaxed);
  ShowProgress(m_bytesRead.load(std::memory_order_relaxed),
               size == kUnknownSize ? std::nullopt : std::optional<std::uint64_t>(size),
               std::chrono::duration<double>(elapsed).count());
  if (!IsWindowVisible()) ShowWindow(true);
}

void CProgressDlg::OnRunEvents() { DeliverEvents(false); }

void CProgressDlg::OnRunFinished() {
  KillTimer(kRefreshTimer);
  EndDialog(kIdOk);
}

void CProgressDlg::Queue(bool alert, std::string text) {
  {
    const std::lock_guard lock(m_eventsMutex);
    m_events.push_back({alert, std::move(text)});
  }
  PostMessage(WM_RUN_EVENTS);
}

void CProgressDlg::DeliverEvents(bool alertsToo) {
  for (;;) {
    RunEvent event;
    {
      const std::lock_guard lock(m_eventsMutex);
      // An alert waits for the end of the run, and so does everything after it.
      if (m_events.empty() || (m_events.front().alert && !alertsToo)) return;
      event = std::move(m_events.front());
      m_events.pop_front();
    }
    if (event.alert) {
      m_host.Alert(event.text);
    } else {
      m_host.AppendLog(event.text);
    }
  }
}

}  // namespace vlk::ui
