// A dialog built from a dialog template, with a static message map that binds
// button clicks, keys, timers and posted messages to handler methods, and data
// exchange between controls and member variables.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "ui/framework/afx.h"
#include "ui/framework/dialog_template.h"
#include "ui/framework/wnd.h"

namespace vlk::ui {

class CDialog;
class CEdit;
class DialogWindow;

// What a message-map entry reacts to.
enum class MessageEvent {
  Click,    // a push button with the entry's id was pressed
  Help,     // F1 was pressed anywhere in the dialog
  Timer,    // the timer with the entry's id elapsed (SetTimer)
  Message,  // the message with the entry's id was posted to the dialog (PostMessage)
};

// A handler method of a dialog, without arguments.
using CommandHandler = void (CDialog::*)();

// One entry of a message map.
struct MessageMapEntry {
  MessageEvent event;      // what happened
  int id;                  // to which control, timer or message (0 for keys)
  CommandHandler handler;  // which method handles it
};

// Makes a handler of a derived dialog into a message-map handler.
template <class Dialog>
constexpr CommandHandler AfxHandler(void (Dialog::*handler)()) noexcept {
  return static_cast<CommandHandler>(handler);
}

// The direction and the dialog of one data exchange.
struct CDataExchange {
  bool m_bSaveAndValidate;  // true: controls to members (pull); false: members to controls (push)
  CDialog* m_pDlgWnd;       // the dialog whose controls take part
};

// Attaches the control id to an edit-control object, the first time only.
void DDX_Control(CDataExchange* pDX, int id, CEdit& control);
// Exchanges the text of the control id with value.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Exchanges the chosen item of the drop-down list id (0 the first) with index.
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
// Exchanges the state of the check box id with checked.
void DDX_Check(CDataExchange* pDX, int id, bool& checked);

// The chosen item of a drop-down list (-1: none), and choosing one (the back end's part of DDX_CBIndex).
int GetControlIndex(HWND control);
void SetControlIndex(HWND control, int index);
// The state of a check box, and setting it (the back end's part of DDX_Check).
bool GetControlCheck(HWND control);
void SetControlCheck(HWND control, bool checked);

// A modal message box with an OK button and the icon of type (MB_ICONWARNING,
// MB_ICONINFORMATION) over owner (or on its own when null), titled with the
// application's name; the text is shown as plain text.
int AfxMessageBox(const CString& text, unsigned type, HWND owner);

// A dialog made from a template: controls at their converted positions, in tab order.
class CDialog : public CWnd {
 public:
  // A dialog of the template, owned by pParentWnd (or by none). Under Qt its
  // window and controls exist from here on; under Win32 from DoModal until it ends.
  explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; kIdOk or kIdCancel once it ends. Its owner takes
  // no input meanwhile. A template without the visible style keeps the dialog
  // hidden until ShowWindow.
  int DoModal();
  // Ends the modal dialog with kIdOk or kIdCancel.
  void EndDialog(int result);
  // The control with this id, or null.
  HWND GetDlgItem(int id) const;
  // The control made from the template's entry index (also those without an id), or null.
  HWND GetControl(std::size_t index) const;
  // Sets the text of the control with this id (nothing when there is none).
  void SetDlgItemText(int id, const CString& text);
  // Pushes (false) or pulls (true) the data exchange.
  bool UpdateData(bool saveAndValidate = true);
  // A modal message box owned by the dialog, titled with the application's name.
  int MessageBox(const CString& text, unsigned type = MB_ICONWARNING);
  // Sets the window's large (title bar, task switcher) or small (minimized, task bar) icon.
  void SetIcon(HICON icon, bool bigIcon);
  // Lets the dialog take mouse and keyboard input, or not. A disabled dialog
  // keeps its look and repaints; it can still be asked to close.
  void EnableWindow(bool enable);
  // True while the dialog takes input.
  bool IsWindowEnabled() const;
  // Shows the dialog and makes it the active window, or hides it.
  void ShowWindow(bool show);
  // True while the dialog is shown.
  bool IsWindowVisible() const;
  // Timers, posted messages and dropped files (see CWnd).
  using CWnd::DragAcceptFiles;
  using CWnd::KillTimer;
  using CWnd::PostMessage;
  using CWnd::SetTimer;
  // The template the dialog was built from.
  const DialogTemplate& Template() const noexcept { return m_template; }

 protected:
  // Called once, before the dialog is first shown; performs the first push.
  // Returning true gives the focus to the first tab-stop control.
  virtual bool OnInitDialog();
  // Binds controls and members; see DDX_Control and DDX_Text.
  virtual void DoDataExchange(CDataExchange* pDX);
  // The OK path (button 1, Return): pulls, then closes.
  virtual void OnOK();
  // The cancel path (button 2, Esc, close box): closes without pulling.
  virtual void OnCancel();
  // Local files dropped on the dialog (after DragAcceptFiles), in the order given.
  virtual void OnDropFiles(const CStringArray& files);
  // The session ends (a log-off, a shut-down; Windows): the program ends once this returns.
  virtual void OnEndSession();
  // The dialog's message map.
  virtual std::span<const MessageMapEntry> GetMessageMap() const;

 private:
  friend class DialogWindow;  // the back end's window calls the handlers

  // A command from the control id: the message map, else OK or cancel.
  void OnCommand(int id);
  // Runs the message map's handler of event and id; false when there is none.
  bool Dispatch(MessageEvent event, int id);

  const DialogTemplate& m_template;
  CWnd* m_pParentWnd;
  std::unique_ptr<DialogWindow> m_pWindow;  // the back end's part
};

}  // namespace vlk::ui
