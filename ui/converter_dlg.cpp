#include "ui/converter_dlg.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/converter.h"
#include "app/messages.h"
#include "app/output_policy.h"
#include "app/progress.h"
#include "conversion/output_path.h"
#include "platform/file.h"
#include "resources/string_table.h"
#include "platform/text.h"
#include "ui/framework/file_dialog.h"
#include "ui/output_file_dialog.h"
#include "ui/progress_dlg.h"
#include "ui/resources/dialog_template.h"
#include "resources/version.h"
#include "ui/framework/win_app.h"

namespace vlk::ui {
namespace {

// The dialog as the host of a conversion run.
class DialogHost final : public ConversionHost {
 public:
  explicit DialogHost(CConverterDlg& dialog) : m_dialog(dialog) {}
  void AppendLog(const std::string& text) override { m_dialog.AppendLog(text); }
  void Alert(const std::string& text) override { m_dialog.Alert(text); }

 private:
  CConverterDlg& m_dialog;
};

// A FIFO or a device typed as the input would hold the run in its open() and
// reads, with no size to show: it is refused as a dropped one is. A missing
// file or a folder is left to the run, which says so as for any input.
CString SpecialFileProblem(const std::string& path) {
  std::error_code ec;
  const auto type = std::filesystem::status(platform::PathFromUtf8(path), ec).type();
  if (ec || type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory ||
      type == std::filesystem::file_type::not_found) {
    return {};
  }
  return RegularFileProblem(path, "Not a regular file");
}

}  // namespace

const MessageMapEntry CConverterDlg::messageMap[] = {
    {MessageEvent::Click, IDC_CONVERT, AfxHandler(&CConverterDlg::OnConvert)},
    {MessageEvent::Click, IDC_BROWSE_INPUT, AfxHandler(&CConverterDlg::OnBrowseInput)},
    {MessageEvent::Click, IDC_BROWSE_OUTPUT, AfxHandler(&CConverterDlg::OnBrowseOutput)},
    {MessageEvent::Help, 0, AfxHandler(&CConverterDlg::OnHelp)},
};

CConverterDlg::CConverterDlg(CWnd* pParentWnd) : CDialog(resources::kConverterDialog, pParentWnd) {
  m_hIcon = AfxLoadIcon(IDI_CONVERTER);
}

std::span<const MessageMapEntry> CConverterDlg::GetMessageMap() const { return messageMap; }

void CConverterDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LOG, m_editLog);
  DDX_Control(pDX, IDC_INPUT_PATH, m_editInput);
  DDX_Control(pDX, IDC_OUTPUT_PATH, m_editOutput);
  DDX_Text(pDX, IDC_INPUT_PATH, m_inputPath);
  DDX_Text(pDX, IDC_OUTPUT_PATH, m_outputPath);
}

bool CConverterDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowStoredPaths();  // a recording given on the command line shows its end
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  DragAcceptFiles(true);
  return true;
}

void CConverterDlg::AppendLog(const CString& text) {
  const int length = m_editLog.GetWindowTextLength();
  m_editLog.SetSel(length, -1);
  m_editLog.ReplaceSel(text, false);
}

void CConverterDlg::Alert(const CString& text) { MessageBox(text, MB_ICONWARNING); }

void CConverterDlg::SetRecording(const CString& path) {
  m_inputPath = path;
  m_outputPath = ProposeOutputPath(path);
}

void CConverterDlg::ShowStoredPaths() {
  UpdateData(false);
  m_editInput.SetSel(m_editInput.GetWindowTextLength(), -1);
  m_editOutput.SetSel(m_editOutput.GetWindowTextLength(), -1);
}

void CConverterDlg::OnConvert() {
  UpdateData(true);  // what the fields show is what is converted
  const std::string input = m_inputPath;
  const std::string output = m_outputPath;
  if (const CString problem = SpecialFileProblem(input); !problem.empty()) {
    Alert(problem);
    return;
  }
  // The question speaks of a CSV; a workbook's sheets fit a spreadsheet whatever its size.
  if (m_confirmLargeCsv && !IsWorkbookPath(output) && !ConfirmLargeCsv(input)) return;
  DialogHost host(*this);
  ConversionResult result;
  {
    CProgressDlg run(
        // Synced: "変換成功しました" then means the CSV is on the disk, and the recording may go.
        // An output ending in .xlsx is an Excel workbook.
        [this, input, output](ConversionHost& runHost) {
          return RunConversion(input, output, runHost, {.sync = true, .workbook = IsWorkbookPath(output)}, &m_session);
        },
        host, this);
    m_pRun = &run;
    result = run.Run();
    m_pRun = nullptr;
  }
  if (result.status == ConversionStatus::Stopped) {
    AppendLog(CancelledLogText(output, IsWorkbookPath(output)));
    // Closing (or a log-off) keeps the partial CSV without a question; a stopped workbook
    // left no file of its own (the old one, if any, is still there and not ours to remove).
    if (!m_closeAfterRun && !IsWorkbookPath(output)) OfferToRemovePartial(output);
  }
  ShowStoredPaths();
  if (m_closeAfterRun) {
    m_closeAfterRun = false;
    CDialog::OnCancel();
  }
}

bool CConverterDlg::ConfirmLargeCsv(const std::string& input) {
  using resources::LoadString;
  const auto forecast = ForecastPlainCsv(input);
  if (!forecast || !IsLargeCsv(*forecast)) return true;
  const CString lines = std::to_string(forecast->extent.lines);
  const CString columns = std::to_string(forecast->extent.columns);
  const CString bytes = ByteCount(static_cast<double>(forecast->bytes));
  const CString question =
      ExceedsSpreadsheet(forecast->extent.lines, forecast->extent.columns)
          ? AfxFormatString(LoadString(IDS_CONVERT_BEYOND_SHEET), {lines, columns, bytes, std::to_string(kSpreadsheetRows),
                                                                   std::to_string(kSpreadsheetColumns)})
          : AfxFormatString(LoadString(IDS_CONVERT_LARGE), {lines, columns, bytes});
  return MessageBox(question, MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void CConverterDlg::OfferToRemovePartial(const std::string& output) {
  using resources::LoadString;
  const auto size = platform::RegularFileSize(output);
  if (!size) return;  // a pipe or device: nothing stays behind
  const CString question = AfxFormatString(LoadString(IDS_CANCELLED_PARTIAL),
                                           {DisplayPath(output), ByteCount(static_cast<double>(*size))});
  if (MessageBox(question, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
  std::error_code ec;
  if (std::filesystem::remove(platform::PathFromUtf8(output), ec)) {
    AppendLog(AfxFormatString(LoadString(IDS_PARTIAL_REMOVED), {DisplayPath(output)}));
  } else if (ec) {
    Alert(AlertText(IDS_CREATE_FAILED, output, ErrorText(ec)));
  }
}

void CConverterDlg::OnCancel() {
  if (m_pRun != nullptr) {
    m_closeAfterRun = true;
    m_pRun->RequestStop();
    return;
  }
  CDialog::OnCancel();
}

void CConverterDlg::OnBrowseInput() {
  UpdateData(true);
  CFileDialog dialog(true, "vlk", m_inputPath, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     "vlkファイル(*.vlk)|*.vlk|すべてのファイル(*.*)|*.*||", this);
  if (dialog.DoModal() == kIdOk) SetRecording(dialog.GetPathName());
  ShowStoredPaths();
}

void CConverterDlg::OnBrowseOutput() {
  UpdateData(true);
  COutputFileDialog dialog(m_outputPath, this);
  if (dialog.DoModal() == kIdOk) m_outputPath = dialog.GetPathName();
  ShowStoredPaths();
}

void CConverterDlg::OnDropFiles(const CStringArray& files) {
  UpdateData(true);
  if (const CString problem = RecordingFilesProblem(files); !problem.empty()) {
    Alert(problem);
  } else if (!files.empty()) {
    SetRecording(files.front());
  }
  ShowStoredPaths();
}

void CConverterDlg::OnHelp() { MessageBox(HelpText(), MB_ICONINFORMATION); }

CString HelpText() {
  return AfxFormatString(
      "vlkconv %1\n\n"
      "VLK形式のスペクトル記録(.vlk)をCSVの表に変換します。\n\n"
      "1. 「vlkファイル」のBrowseで記録を選びます。出力先には同じフォルダーの .csv が入ります。\n"
      "2. 別の出力先にするときは「csvファイル」のBrowseで選びます。.xlsx で終わる名前にすると Excel のワークブックになります。\n"
      "3. 「VLK⇒CSV」を押します。結果は「出力メッセージ」に出ます。\n\n"
      "多くのファイルをまとめて変換するときは、コマンド vlk2csv を使います"
      "(使い方: vlk2csv --help)。",
      {resources::kFileVersion});
}

CString RecordingFilesProblem(const CStringArray& files) {
  if (files.size() > 1) {
    return AfxFormatString(
        "vlkconv で一度に開けるVLKファイルは1つだけです(%1 個のファイルが渡されました)。\n"
        "多くのファイルをまとめて変換するときは、コマンド vlk2csv を使います。",
        {std::to_string(files.size())});
  }
  if (files.empty()) return {};
  return RegularFileProblem(files.front(), "Not a regular file");
}

CString UnknownOptionsProblem(const CStringArray& options) {
  CString shown;
  for (const CString& option : options) shown += (shown.empty() ? "" : " ") + DisplayPath(option);
  return AfxFormatString(
      "vlkconv が受け取るのは変換するVLKファイル1つだけです。分からないオプション: %1\n"
      "使い方: vlkconv [VLKファイル]",
      {shown});
}

}  // namespace vlk::ui
