// The parts of the dialog classes that both back ends share: the message map,
// data exchange, the default handlers and the command line.
#include <cstddef>

#include "ui/framework/dialog.h"
#include "ui/framework/edit.h"
#include "ui/framework/file_dialog.h"
#include "ui/framework/progress_ctrl.h"
#include "ui/framework/win_app.h"

namespace vlk::ui {
namespace {

CWinApp* g_app = nullptr;

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CEdit& control) {
  if (control.GetSafeHwnd() == nullptr) control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Control(CDataExchange* pDX, int id, CProgressCtrl& control) {
  if (control.GetSafeHwnd() == nullptr) control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  const HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = GetControlText(control);
  } else {
    SetControlText(control, value);
  }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  const HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    index = GetControlIndex(control);
  } else {
    SetControlIndex(control, index);
  }
}

void DDX_Check(CDataExchange* pDX, int id, bool& checked) {
  const HWND control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    checked = GetControlCheck(control);
  } else {
    SetControlCheck(control, checked);
  }
}

void CDialog::SetDlgItemText(int id, const CString& text) { SetControlText(GetDlgItem(id), text); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange{saveAndValidate, this};
  DoDataExchange(&exchange);
  return true;
}

int CDialog::MessageBox(const CString& text, unsigned type) { return AfxMessageBox(text, type, m_hWnd); }

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(kIdOk);
}

void CDialog::OnCancel() { EndDialog(kIdCancel); }

void CDialog::OnDropFiles(const CStringArray& files) { (void)files; }

void CDialog::OnEndSession() {}

std::span<const MessageMapEntry> CDialog::GetMessageMap() const { return {}; }

void CDialog::OnCommand(int id) {
  if (Dispatch(MessageEvent::Click, id)) return;
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

bool CDialog::Dispatch(MessageEvent event, int id) {
  for (const MessageMapEntry& entry : GetMessageMap()) {
    if (entry.event == event && entry.id == id) {
      (this->*entry.handler)();
      return true;
    }
  }
  return false;
}

CFileDialog::CFileDialog(bool openFileDialog, const CString& defaultExtension, const CString& fileName,
                         unsigned flags, const CString& filter, CWnd* pParentWnd)
    : m_bOpenFileDialog(openFileDialog),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_flags(flags),
      m_filter(filter),
      m_pParentWnd(pParentWnd) {}

bool CFileDialog::OnFileNameOK() { return false; }

CString CFileDialog::GetFileExt() const {
  const std::size_t separator = m_pathName.find_last_of("/\\");
  const std::size_t nameStart = separator == CString::npos ? 0 : separator + 1;
  const std::size_t dot = m_pathName.rfind('.');
  return dot == CString::npos || dot < nameStart ? CString() : m_pathName.substr(dot + 1);
}

void CCommandLineInfo::ParseParam(const CString& param, bool flag, bool last) {
  (void)last;
  if (!flag && m_strFileName.empty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

CWinApp::CWinApp() noexcept { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) const {
  bool flagsEnded = false;
  for (std::size_t i = 0; i < m_arguments.size(); ++i) {
    const CString& argument = m_arguments[i];
    const bool last = i + 1 == m_arguments.size();
    if (!flagsEnded && argument == "--") {
      flagsEnded = true;
    } else if (!flagsEnded && argument.size() > 1 && argument.front() == '-') {
      info.ParseParam(argument.substr(1), true, last);
    } else {
      info.ParseParam(argument, false, last);
    }
  }
}

CWinApp* AfxGetApp() noexcept { return g_app; }

}  // namespace vlk::ui
