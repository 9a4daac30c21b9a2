#include "ui/converter_dlg.h"

#include <string>

#include "app/converter.h"
#include "conversion/output_path.h"
#include "ui/framework/file_dialog.h"
#include "ui/resources/dialog_template.h"
#include "resources/version.h"

// Qt resources must be initialised outside any namespace.
static void InitIconResource() { Q_INIT_RESOURCE(vlkconv); }

namespace vlk::ui {
namespace {

// The dialog as the host of a conversion run.
class DialogHost final : public ConversionHost {
 public:
  explicit DialogHost(CConverterDlg& dialog) : m_dialog(dialog) {}
  void AppendLog(const std::string& text) override { m_dialog.AppendLog(QString::fromStdString(text)); }
  void Alert(const std::string& text) override { m_dialog.Alert(QString::fromStdString(text)); }

 private:
  CConverterDlg& m_dialog;
};

QString WithCaretAtEnd(CEdit& edit, const QString& text) {
  edit.SetWindowText(text);
  edit.SetSel(edit.GetWindowTextLength(), -1);
  return text;
}

}  // namespace

const MessageMapEntry CConverterDlg::messageMap[] = {
    {MessageEvent::Click, IDC_CONVERT, AfxHandler(&CConverterDlg::OnConvert)},
    {MessageEvent::Click, IDC_BROWSE_INPUT, AfxHandler(&CConverterDlg::OnBrowseInput)},
    {MessageEvent::Click, IDC_BROWSE_OUTPUT, AfxHandler(&CConverterDlg::OnBrowseOutput)},
    {MessageEvent::Help, 0, AfxHandler(&CConverterDlg::OnHelp)},
};

CConverterDlg::CConverterDlg(QWidget* parent) : CDialog(resources::kConverterDialog, parent) {
  InitIconResource();
  m_hIcon = QIcon(QStringLiteral(":/vlkconv/vlkconv-32.png"));
  m_hIcon.addFile(QStringLiteral(":/vlkconv/vlkconv-16.png"));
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
  SetIcon(m_hIcon, true);
  SetIcon(m_hIcon, false);
  return true;
}

void CConverterDlg::AppendLog(const QString& text) {
  const int length = m_editLog.GetWindowTextLength();
  m_editLog.SetSel(length, -1);
  m_editLog.ReplaceSel(text, false);
}

void CConverterDlg::Alert(const QString& text) { MessageBox(text, QMessageBox::Warning); }

void CConverterDlg::OnConvert() {
  UpdateData(false);
  DialogHost host(*this);
  RunConversion(m_inputPath.toStdString(), m_outputPath.toStdString(), host);
  UpdateData(true);
}

void CConverterDlg::OnBrowseInput() {
  UpdateData(false);
  CFileDialog dialog(true, QStringLiteral("vlk"), m_inputPath, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     QStringLiteral("vlkファイル(*.vlk)|*.vlk|すべてのファイル(*.*)|*.*||"), this);
  if (dialog.DoModal() == kIdOk) {
    const QString path = WithCaretAtEnd(m_editInput, dialog.GetPathName());
    WithCaretAtEnd(m_editOutput, QString::fromStdString(ProposeOutputPath(path.toStdString())));
  }
  UpdateData(true);
}

void CConverterDlg::OnBrowseOutput() {
  UpdateData(false);
  CFileDialog dialog(false, QStringLiteral("csv"), m_outputPath, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     QStringLiteral("csvファイル(*.csv)|*.csv|すべてのファイル(*.*)|*.*||"), this);
  if (dialog.DoModal() == kIdOk) WithCaretAtEnd(m_editOutput, dialog.GetPathName());
  UpdateData(true);
}

void CConverterDlg::OnHelp() { MessageBox(HelpText(), QMessageBox::Information); }

QString HelpText() {
  return QStringLiteral(
             "vlkconv %1\n\n"
             "VLK形式のスペクトル記録(.vlk)をCSVの表に変換します。\n\n"
             "1. 「vlkファイル」のBrowseで記録を選びます。出力先には同じフォルダーの .csv が入ります。\n"
             "2. 別の出力先にするときは「csvファイル」のBrowseで選びます。\n"
             "3. 「VLK⇒CSV」を押します。結果は「出力メッセージ」に出ます。\n\n"
             "多くのファイルをまとめて変換するときは、コマンド vlk2csv を使います"
             "(使い方: vlk2csv --help)。")
      .arg(QString::fromUtf8(resources::kFileVersion));
}

}  // namespace vlk::ui
