#include "ui/framework/Win32/win32.h"
// (first: the Windows headers come before the framework's fallback constants)

#include <shellapi.h>

#include <utility>
#include <vector>

#include "ui/framework/dialog.h"
#include "ui/framework/win_app.h"

namespace vlk::ui {
namespace {

// The back end's own message: files dropped on the dialog are handed on after
// the drop has returned, so the source of the drag is not kept waiting by a
// handler that asks questions. Below WM_APP, so never the application's.
constexpr UINT kDeliverDroppedFiles = WM_USER + 0x100;

// Moves dialog to the middle of its screen's work area.
void CenterInWorkArea(HWND dialog) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT frame{};
  if (!::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor) ||
      !::GetWindowRect(dialog, &frame)) {
    return;
  }
  const RECT& area = monitor.rcWork;
  const int x = area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2;
  const int y = area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 2;
  ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The Win32 dialog of a CDialog: made from the template resource of the same
// id, run by a modal loop of its own, its messages turned into the handlers.
class DialogWindow {
 public:
  explicit DialogWindow(CDialog& dialog) noexcept : m_dialog(dialog) {}

  // Creates the window, runs it until EndDialog and destroys it; the result.
  int Run();
  // Marks the loop to end with result.
  void End(int result);
  // The window procedure of every dialog of the framework.
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  CDialog& m_dialog;
  std::vector<HWND> m_controls;  // the template's controls, in its order
  HICON m_bigIcon = nullptr;     // what the window shows, for WM_QUERYDRAGICON

 private:
  // Handles one message of the window; false leaves it to the dialog manager.
  bool Handle(UINT message, WPARAM wParam, INT_PTR& result);
  // The window's first message: the controls exist, the window is not shown yet.
  bool OnInit();
  // Takes the file names out of a drop and queues them for OnDropFiles.
  void OnDrop(HDROP drop);

  bool m_ended = false;
  int m_result = kIdCancel;
  CStringArray m_droppedFiles;
};

int DialogWindow::Run() {
  HWND owner = m_dialog.m_pParentWnd != nullptr ? m_dialog.m_pParentWnd->GetSafeHwnd() : nullptr;
  m_ended = false;
  m_result = kIdCancel;
  // The owner takes no input while this dialog runs, as with the dialog manager's own modal loop.
  const bool ownerWasEnabled = owner != nullptr && !::EnableWindow(owner, FALSE);
  HWND hwnd = ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_dialog.m_template.id), owner,
                                   &DialogWindow::Proc, reinterpret_cast<LPARAM>(this));
  if (hwnd != nullptr) {
    MSG msg;
    while (!m_ended) {
      const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside this one
        break;
      }
      if (!::IsDialogMessageW(hwnd, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    }
  }
  // The owner is enabled and activated before this window goes, so the
  // activation passes to it and not to another program's window.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
  if (hwnd != nullptr) {
    // Before hiding: a hidden active window hands the activation to nobody in particular.
    if (owner != nullptr) ::SetActiveWindow(owner);
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::DestroyWindow(hwnd);
  }
  m_dialog.m_hWnd = nullptr;
  m_controls.clear();
  return m_result;
}

int GetControlIndex(HWND control) {
  return control == nullptr ? -1 : static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
}

void SetControlIndex(HWND control, int index) {
  if (control != nullptr) ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool GetControlCheck(HWND control) {
  return control != nullptr && ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetControlCheck(HWND control, bool checked) {
  if (control != nullptr) ::SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void DialogWindow::End(int result) {
  m_result = result;
  m_ended = true;
  // Wakes the loop, which may be waiting for a message when this comes from elsewhere.
  if (m_dialog.m_hWnd != nullptr) ::PostMessageW(m_dialog.m_hWnd, WM_NULL, 0, 0);
}

INT_PTR CALLBACK DialogWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* window = reinterpret_cast<DialogWindow*>(lParam);
    ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(window));
    window->m_dialog.m_hWnd = hwnd;
    return window->OnInit() ? TRUE : FALSE;
  }
  auto* window = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (window == nullptr) return FALSE;
  INT_PTR result = TRUE;
  if (!window->Handle(message, wParam, result)) return FALSE;
  return result;
}

bool DialogWindow::OnInit() {
  HWND hwnd = m_dialog.m_hWnd;
  // The dialog manager creates the controls in the template's order.
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    m_controls.push_back(child);
    // A log may outgrow the edit control's default limit of 32767 characters.
    if (win32::IsMultiLineEdit(child)) ::SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
  }
  const DialogTemplate& dialogTemplate = m_dialog.m_template;
  // A drop-down list's items are in its template's text, one a line; the first is chosen.
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.kind != ControlKind::ComboBox) continue;
    HWND combo = ::GetDlgItem(hwnd, control.id);
    std::string_view items = control.text;
    while (combo != nullptr) {
      const std::size_t end = std::min(items.find('\n'), items.size());
      ::SendMessageW(combo, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(win32::WideFromUtf8(items.substr(0, end)).c_str()));
      if (end == items.size()) break;
      items.remove_prefix(end + 1);
    }
    if (combo != nullptr) ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  }
  if (dialogTemplate.x == 0 && dialogTemplate.y == 0 && !(dialogTemplate.style & kCenter)) CenterInWorkArea(hwnd);
  // True: the dialog manager gives the focus to the first tab-stop control.
  return m_dialog.OnInitDialog();
}

bool DialogWindow::Handle(UINT message, WPARAM wParam, INT_PTR& result) {
  switch (message) {
    case WM_COMMAND:
      // Buttons, and IDOK / IDCANCEL from Return, Esc and the close box.
      if (HIWORD(wParam) != BN_CLICKED) return false;
      m_dialog.OnCommand(static_cast<int>(LOWORD(wParam)));
      return true;
    case WM_CLOSE:
      m_dialog.OnCancel();
      return true;
    case WM_ENDSESSION:
      if (wParam) m_dialog.OnEndSession();
      return true;
    case WM_HELP:
      // F1 on the dialog or any control of it (the system makes the key into
      // this message); not while a message box of the dialog is up.
      if (::IsWindowEnabled(m_dialog.m_hWnd)) m_dialog.Dispatch(MessageEvent::Help, 0);
      return true;
    case WM_TIMER:
      return m_dialog.Dispatch(MessageEvent::Timer, static_cast<int>(wParam));
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(wParam));
      return true;
    case kDeliverDroppedFiles: {
      const CStringArray files = std::exchange(m_droppedFiles, {});
      m_dialog.OnDropFiles(files);
      return true;
    }
    case WM_QUERYDRAGICON:
      // The dialog manager passes the procedure's value on as the result of this message.
      result = reinterpret_cast<INT_PTR>(m_bigIcon);
      return true;
    default:
      if (message >= WM_APP && message <= 0xBFFF) return m_dialog.Dispatch(MessageEvent::Message, static_cast<int>(message));
      return false;
  }
}

void DialogWindow::OnDrop(HDROP drop) {
  CStringArray files;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
    files.push_back(win32::Utf8FromWide(name));
  }
  ::DragFinish(drop);
  m_droppedFiles = std::move(files);
  ::PostMessageW(m_dialog.m_hWnd, kDeliverDroppedFiles, 0, 0);
}

CWnd* CWnd::FromHandle(HWND hwnd) noexcept {
  // Only windows of this procedure carry a DialogWindow (file dialogs and message boxes are dialogs too).
  if (hwnd == nullptr || ::GetWindowLongPtrW(hwnd, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&DialogWindow::Proc)) {
    return nullptr;
  }
  const auto* window = reinterpret_cast<const DialogWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  return window != nullptr ? &window->m_dialog : nullptr;
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_template(dialogTemplate), m_pParentWnd(pParentWnd), m_pWindow(std::make_unique<DialogWindow>(*this)) {}

CDialog::~CDialog() = default;

int CDialog::DoModal() { return m_pWindow->Run(); }

void CDialog::EndDialog(int result) { m_pWindow->End(result); }

HWND CDialog::GetDlgItem(int id) const { return m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, id) : nullptr; }

HWND CDialog::GetControl(std::size_t index) const {
  return index < m_pWindow->m_controls.size() ? m_pWindow->m_controls[index] : nullptr;
}

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  if (bigIcon) m_pWindow->m_bigIcon = icon;
  if (m_hWnd == nullptr) return;
  ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                 reinterpret_cast<LPARAM>(bigIcon ? icon : win32::SmallIcon(icon)));
}

void CDialog::EnableWindow(bool enable) {
  if (m_hWnd != nullptr) ::EnableWindow(m_hWnd, enable ? TRUE : FALSE);
}

bool CDialog::IsWindowEnabled() const { return m_hWnd != nullptr && ::IsWindowEnabled(m_hWnd); }

void CDialog::ShowWindow(bool show) {
  if (m_hWnd == nullptr) return;
  ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
  if (show) {
    ::SetForegroundWindow(m_hWnd);
    ::SetActiveWindow(m_hWnd);
  }
}

bool CDialog::IsWindowVisible() const { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }


int AfxMessageBox(const CString& text, unsigned type, HWND owner) {
  const int answer = ::MessageBoxW(owner, win32::WideFromUtf8(text).c_str(), win32::WideFromUtf8(AfxGetAppName()).c_str(), MB_OK | type);
  return answer == IDOK ? kIdOk : answer;
}

}  // namespace vlk::ui
