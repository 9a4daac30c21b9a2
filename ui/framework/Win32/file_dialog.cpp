#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <commdlg.h>

#include <algorithm>
#include <string>

#include "ui/framework/file_dialog.h"

namespace vlk::ui {

// The common Open and Save dialogs, with a hook that hands the chosen name to
// OnFileNameOK before the dialog accepts it.
class FileDialogWindow {
 public:
  // The hook of the explorer-style dialog; hookDialog is its (empty) child dialog.
  static UINT_PTR CALLBACK Hook(HWND hookDialog, UINT message, WPARAM wParam, LPARAM lParam);
};

UINT_PTR CALLBACK FileDialogWindow::Hook(HWND hookDialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    ::SetWindowLongPtrW(hookDialog, DWLP_USER, static_cast<LONG_PTR>(ofn->lCustData));
    return 0;
  }
  if (message != WM_NOTIFY) return 0;
  auto* dialog = reinterpret_cast<CFileDialog*>(::GetWindowLongPtrW(hookDialog, DWLP_USER));
  const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
  if (dialog == nullptr) return 0;
  switch (notify->hdr.code) {
    case CDN_INITDONE:
      dialog->m_hWnd = ::GetParent(hookDialog);
      return 0;
    case CDN_FILEOK:
      dialog->m_pathName = win32::Utf8FromWide(notify->lpOFN->lpstrFile);
      if (!dialog->OnFileNameOK()) return 0;
      // The name is refused: the dialog stays open.
      ::SetWindowLongPtrW(hookDialog, DWLP_MSGRESULT, 1);
      return 1;
    default:
      return 0;
  }
}

namespace {

// The longest path the dialog can hand back, in UTF-16 code units.
constexpr std::size_t kPathCapacity = 32768;

// "desc|pattern|desc|pattern||" as the common dialogs take it: NUL-separated
// pairs ending with an empty one.
std::wstring FilterPairs(const CString& filter) {
  std::wstring pairs = win32::WideFromUtf8(filter);
  std::replace(pairs.begin(), pairs.end(), L'|', L'\0');
  pairs.append(2, L'\0');  // ends the list also when the filter lacks its closing "||"
  return pairs;
}

}  // namespace

CFileDialog::~CFileDialog() = default;

void CFileDialog::WindowDeleter::operator()(FileDialogWindow* window) const noexcept { delete window; }

int CFileDialog::DoModal() {
  const std::wstring start = win32::WideFromUtf8(m_fileName);
  const std::size_t separator = start.find_last_of(L"\\/");
  const std::wstring folder = separator == std::wstring::npos ? std::wstring() : start.substr(0, separator + 1);
  const std::wstring name = separator == std::wstring::npos ? start : start.substr(separator + 1);
  std::wstring file(kPathCapacity, L'\0');
  std::copy_n(name.begin(), std::min(name.size(), kPathCapacity - 1), file.begin());
  const std::wstring filter = FilterPairs(m_filter);
  const std::wstring extension = win32::WideFromUtf8(m_defaultExtension);

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;
  ofn.lpstrFilter = m_filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // A Save dialog names new files too: there the common dialog would take
  // OFN_FILEMUSTEXIST literally and refuse them.
  const unsigned flags = m_bOpenFileDialog ? m_flags : m_flags & ~static_cast<unsigned>(OFN_FILEMUSTEXIST);
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | OFN_NOCHANGEDIR | flags;
  ofn.lpfnHook = &FileDialogWindow::Hook;
  ofn.lCustData = reinterpret_cast<LPARAM>(this);

  const BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&ofn) : ::GetSaveFileNameW(&ofn);
  m_hWnd = nullptr;
  if (!chosen) return kIdCancel;
  m_pathName = win32::Utf8FromWide(ofn.lpstrFile);
  return kIdOk;
}

}  // namespace vlk::ui
