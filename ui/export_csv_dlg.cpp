#include "ui/export_csv_dlg.h"

#include <algorithm>
#include <variant>

#include "app/messages.h"
#include "app/workbook_output.h"
#include "conversion/utc_time.h"
#include "render/recording_scan.h"
#include "ui/resources/export_dialog.h"

namespace vlk::ui {
namespace {

// How often the fields are looked at for a change.
constexpr int kFieldsMs = 250;

// The worker has counted the sweeps of a span.
constexpr int WM_SPAN_COUNTED = WM_APP + 1;

constexpr const char* kTimes[] = {"raw", "iso", "sheet"};
constexpr const char* kReductions[] = {"max", "min", "mean"};
constexpr const char* kLayouts[] = {"wide", "long"};

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// The bins of the table's band.
RecordingWindow TableBins(const RecordingIndex& index, const CsvOptions& table) {
  return WindowOfBand(index.Header().header, table.minHz, table.maxHz);
}

}  // namespace

const MessageMapEntry CExportCsvDlg::messageMap[] = {
    {MessageEvent::Timer, IDT_EXPORT_FIELDS, AfxHandler(&CExportCsvDlg::OnFieldsTimer)},
    {MessageEvent::Message, WM_SPAN_COUNTED, AfxHandler(&CExportCsvDlg::OnSpanCounted)},
};

CExportCsvDlg::CExportCsvDlg(RecordingIndex& index, const TableArguments& window, CWnd* pParentWnd)
    : CDialog(resources::kExportCsvDialog, pParentWnd), m_index(index) {
  m_fmin = window.fmin.value_or("");
  m_fmax = window.fmax.value_or("");
  m_from = window.from.value_or("");
  m_to = window.to.value_or("");
  m_every = "1";
}

CExportCsvDlg::~CExportCsvDlg() { StopCount(); }

std::span<const MessageMapEntry> CExportCsvDlg::GetMessageMap() const { return messageMap; }

void CExportCsvDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_EXPORT_FMIN, m_fmin);
  DDX_Text(pDX, IDC_EXPORT_FMAX, m_fmax);
  DDX_Text(pDX, IDC_EXPORT_FROM, m_from);
  DDX_Text(pDX, IDC_EXPORT_TO, m_to);
  DDX_CBIndex(pDX, IDC_EXPORT_TIME, m_time);
  DDX_Text(pDX, IDC_EXPORT_EVERY, m_every);
  DDX_CBIndex(pDX, IDC_EXPORT_REDUCE, m_reduce);
  DDX_CBIndex(pDX, IDC_EXPORT_LAYOUT, m_layout);
  DDX_Check(pDX, IDC_EXPORT_SPREADSHEET, m_spreadsheet);
  DDX_CBIndex(pDX, IDC_EXPORT_FORMAT, m_format);
}

bool CExportCsvDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Summarize();
  SetTimer(IDT_EXPORT_FIELDS, kFieldsMs);
  return true;
}

TableArguments CExportCsvDlg::FieldArguments() const {
  TableArguments args;
  // A field left empty is an option not given.
  const auto given = [](const CString& text) -> std::optional<std::string> {
    const std::size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first == CString::npos) return std::nullopt;
    return text.substr(first, last - first + 1);
  };
  args.fmin = given(m_fmin);
  args.fmax = given(m_fmax);
  args.from = given(m_from);
  args.to = given(m_to);
  if (m_time > 0) args.time = kTimes[std::min(m_time, 2)];
  // One line per sweep is the plain table's; its reduction needs --every.
  if (given(m_every) != "1") {
    args.every = given(m_every).value_or("");
    args.reduce = kReductions[std::clamp(m_reduce, 0, 2)];
  }
  if (m_layout > 0) args.layout = kLayouts[1];
  args.spreadsheet = m_spreadsheet;
  args.workbook = m_format == 1;
  return args;
}

std::optional<std::uint64_t> CExportCsvDlg::SweepsInSpan(const CsvOptions& table) {
  if (!table.HasTimeWindow()) return m_index.SweepCount();
  const Span span{table.fromUs, table.toUs};
  if (m_countedSpan == span) return m_countedSweeps;
  if (m_countingSpan == span) return std::nullopt;
  StopCount();
  // A count reads every time stamp: a short recording's takes a moment, a
  // long one's (seconds for gigabytes) goes to a worker, so the dialog stays live.
  if (render::SpanCountBytes(m_index) > render::kQuickCountBytes) {
    StartCount(table);
    return std::nullopt;
  }
  if (render::CountSweepsInSpan(m_index, {table.fromUs, table.toUs}, TableBins(m_index, table), m_countedSweeps)) m_countedSweeps = 0;
  m_countedSpan = span;
  return m_countedSweeps;
}

void CExportCsvDlg::StartCount(const CsvOptions& table) {
  m_countingSpan = Span{table.fromUs, table.toUs};
  m_stopCount.store(false);
  m_counter = std::thread([this, table, number = ++m_countNumber] {
    std::uint64_t sweeps = 0;
    const std::error_code ec = render::CountSweepsInSpan(m_index, {table.fromUs, table.toUs}, TableBins(m_index, table), sweeps, &m_stopCount);
    if (ec == std::errc::operation_canceled) return;
    m_counterResult.store(ec ? 0 : sweeps);
    m_countedNumber.store(number);
    PostMessage(WM_SPAN_COUNTED);
  });
}

void CExportCsvDlg::StopCount() {
  m_stopCount.store(true);
  if (m_counter.joinable()) m_counter.join();
  m_countingSpan.reset();
}

void CExportCsvDlg::OnSpanCounted() {
  // A message of a count stopped since (another span asked for) is old news.
  if (!m_countingSpan || m_countedNumber.load() != m_countNumber) return;
  m_counter.join();
  m_countedSpan = m_countingSpan;
  m_countedSweeps = m_counterResult.load();
  m_countingSpan.reset();
  const bool ok = Summarize();
  if (m_okPending && ok) {
    m_okPending = false;
    KillTimer(IDT_EXPORT_FIELDS);
    CDialog::OnOK();
  }
  m_okPending = false;
}

void CExportCsvDlg::OnCancel() {
  StopCount();
  CDialog::OnCancel();
}

bool CExportCsvDlg::Summarize() {
  m_arguments = FieldArguments();
  m_valid = false;
  const auto parsed = ParseTableArguments(m_arguments, false, false);
  if (const auto* refusal = std::get_if<std::string>(&parsed)) {
    SetDlgItemText(IDC_EXPORT_SUMMARY, "値を確認してください: " + *refusal);
    return false;
  }
  m_choice = std::get<TableChoice>(parsed);
  const CsvOptions& table = m_choice.table;
  const RecordingHeader& header = m_index.Header().header;
  const std::uint64_t bins = TableBins(m_index, table).bins;
  const std::optional<std::uint64_t> counted = SweepsInSpan(table);
  if (!counted) {
    SetDlgItemText(IDC_EXPORT_SUMMARY, "指定の時間のスイープを数えています…");
    return false;
  }
  const std::uint64_t sweeps = *counted;
  CString problem;
  if (bins == 0) {
    problem = header.binCount == 0
                  ? CString("この記録にはビンがありません。")
                  : AfxFormatString("この記録の周波数は %1 – %2 Hz です。指定の帯域にはビンがありません。",
                                    {std::to_string(header.ColumnFrequency(0)),
                                     std::to_string(header.ColumnFrequency(header.binCount - 1))});
  }
  if (sweeps == 0) {
    SweepTime first, last;
    if (m_index.SweepCount() > 0 && !m_index.ReadTime(0, first) &&
        !m_index.ReadTime(m_index.SweepCount() - 1, last)) {
      problem += (problem.empty() ? "" : "\n") +
                 AfxFormatString("この記録の時刻は %1 – %2 です。指定の時間にはスイープがありません。",
                                 {UtcText(SweepTimeUs(first)), UtcText(SweepTimeUs(last))});
    } else {
      problem += (problem.empty() ? "" : "\n") + CString("この記録にはスイープがありません。");
    }
  }
  if (!problem.empty()) {
    SetDlgItemText(IDC_EXPORT_SUMMARY, problem);
    return false;
  }
  const std::uint64_t groups = CeilDiv(sweeps, table.every);
  const bool wide = table.layout == TableLayout::Wide;
  const std::uint64_t dataLines = wide ? groups : groups * bins;
  if (m_choice.workbook) {
    const std::uint64_t columns = WorkbookTimeColumns(table.time) + (wide ? bins : 2);
    // A wide table goes into column parts of a sheet's columns, each with the time columns.
    const std::uint64_t parts = wide ? std::max<std::uint64_t>(CeilDiv(bins, WorkbookBinsPerPart(table.time)), 1) : 1;
    const std::uint64_t sheets = std::max<std::uint64_t>(CeilDiv(dataLines, kSheetDataRows), 1) * parts;
    SetDlgItemText(IDC_EXPORT_SUMMARY,
                   AfxFormatString("%1 行 × %2 列の Excel ワークブックになります(見出しの行を除く)。\n%3 枚のシート(1 枚 1,048,575 行まで)に書き出します。",
                                   {GroupedNumber(dataLines), GroupedNumber(columns), GroupedNumber(sheets)}));
    m_valid = true;
    return true;
  }
  const std::uint64_t timeColumns = table.time == TimeFormat::Raw ? 2 : 1;
  const std::uint64_t columns = timeColumns + (wide ? bins : 2);
  CString text = AfxFormatString("%1 行 × %2 列のCSVになります(見出しの1行を含む)。",
                                 {GroupedNumber(dataLines + 1), GroupedNumber(columns)});
  if (m_choice.Splits()) {
    const std::uint64_t rowFiles = m_choice.rowsPerFile ? std::max<std::uint64_t>(CeilDiv(dataLines, m_choice.rowsPerFile), 1) : 1;
    const std::uint64_t parts = wide && table.binsPerPart ? std::max<std::uint64_t>(CeilDiv(bins, table.binsPerPart), 1) : 1;
    text += AfxFormatString("\n表計算ソフトに収まる %1 個のファイル(NAME-001.csv …)に分けて書き出します。",
                            {GroupedNumber(rowFiles * parts)});
  } else if (ExceedsSpreadsheet(dataLines + 1, columns)) {
    text += "\n表計算ソフト(1,048,576 行 × 16,384 列)には収まりません。分割するときは下のチェックを入れてください。";
  } else {
    text += "\n表計算ソフト(1,048,576 行 × 16,384 列)に収まります。";
  }
  SetDlgItemText(IDC_EXPORT_SUMMARY, text);
  m_valid = true;
  return true;
}

void CExportCsvDlg::OnFieldsTimer() {
  UpdateData(true);
  const TableArguments args = FieldArguments();
  // The fields as one text, to see whether anything changed.
  std::string shown;
  for (const auto& field : {args.fmin, args.fmax, args.from, args.to, args.time, args.every, args.reduce, args.layout}) {
    shown += field.value_or("\x01") + '\n';
  }
  shown += args.spreadsheet ? "s" : "-";
  shown += args.workbook ? "x" : "c";
  if (m_shown == shown) return;
  m_shown = shown;
  m_okPending = false;  // Return was for other values
  Summarize();
}

void CExportCsvDlg::OnOK() {
  OnFieldsTimer();  // takes in what was typed since the last look
  if (!Summarize()) {
    // Still counting: the dialog ends once the count is in and the values make sense.
    m_okPending = m_countingSpan.has_value();
    return;  // else the summary says why; nothing is written
  }
  KillTimer(IDT_EXPORT_FIELDS);
  CDialog::OnOK();
}

}  // namespace vlk::ui
