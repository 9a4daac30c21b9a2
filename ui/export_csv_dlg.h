// vlkview's CSV export dialog: the window of the recording (filled from the
// selection or the view), the table options of vlk2csv and the form (CSV or
// an Excel workbook), with what the table will be shown before anything is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "app/table_options.h"
#include "conversion/sweep_reader.h"
#include "ui/framework/dialog.h"

namespace vlk::ui {

// The timer that looks at the fields for a change.
inline constexpr int IDT_EXPORT_FIELDS = 1;

// The options of a CSV export, as vlk2csv takes them.
class CExportCsvDlg : public CDialog {
 public:
  // A dialog over the recording of index with the window options of window (--fmin, --fmax, --from, --to).
  CExportCsvDlg(RecordingIndex& index, const TableArguments& window, CWnd* pParentWnd);
  // Stops a count still going.
  ~CExportCsvDlg() override;
  CExportCsvDlg(const CExportCsvDlg&) = delete;
  CExportCsvDlg& operator=(const CExportCsvDlg&) = delete;

  // The options chosen (after DoModal gave kIdOk): checked, as vlk2csv checks them.
  const TableArguments& Arguments() const noexcept { return m_arguments; }
  const TableChoice& Choice() const noexcept { return m_choice; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  std::span<const MessageMapEntry> GetMessageMap() const override;
  // Return, 書き出し…: ends the dialog when the values make sense; else the summary says why.
  void OnOK() override;
  // Esc, キャンセル: stops a count still going.
  void OnCancel() override;
  // A field changed: the summary anew.
  void OnFieldsTimer();
  // The worker has counted a span's sweeps: the summary with them, and the
  // dialog ends if Return was pressed meanwhile.
  void OnSpanCounted();

 private:
  // The fields as vlk2csv's options; empty fields are not given.
  TableArguments FieldArguments() const;
  // Checks the fields and says in the summary what the CSV will be, or why it cannot be written.
  bool Summarize();
  using Span = std::pair<std::int64_t, std::int64_t>;
  // Sweeps whose time lies in the span (counted once per span); nullopt while
  // a worker counts them, for a recording too long to count at once.
  std::optional<std::uint64_t> SweepsInSpan(const CsvOptions& table);
  // Starts the worker on the span of table.
  void StartCount(const CsvOptions& table);
  // Stops the worker and waits for it (a moment: it looks every MiB).
  void StopCount();

  static const MessageMapEntry messageMap[];
  RecordingIndex& m_index;
  CString m_fmin, m_fmax, m_from, m_to, m_every;
  int m_time = 0, m_reduce = 0, m_layout = 0, m_format = 0;
  bool m_spreadsheet = false;
  TableArguments m_arguments;
  TableChoice m_choice;
  bool m_valid = false;
  std::optional<std::string> m_shown;  // the fields the summary was made of
  std::optional<Span> m_countedSpan;
  std::uint64_t m_countedSweeps = 0;
  std::optional<Span> m_countingSpan;  // the span the worker counts
  std::thread m_counter;
  std::atomic<bool> m_stopCount{false};
  std::atomic<std::uint64_t> m_counterResult{0};  // the worker's, read once it has posted
  unsigned m_countNumber = 0;                    // of the count started last
  std::atomic<unsigned> m_countedNumber{0};       // of the count whose result is in m_counterResult
  bool m_okPending = false;  // Return came while the worker counted
};

}  // namespace vlk::ui
