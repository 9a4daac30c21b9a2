// A dialog built from a dialog template, with a static message map that binds
// button clicks, keys, timers and posted messages to handler methods, and data
// exchange between controls and member variables.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ui/framework/dialog_units.h"
#include "ui/framework/dialog_template.h"

class QEventLoop;
class QKeyEvent;

#ifndef WM_APP
// The first message number an application may use for its own messages.
inline constexpr int WM_APP = 0x8000;
#endif

namespace vlk::ui {

class CDialog;
class CEdit;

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
void DDX_Text(CDataExchange* pDX, int id, QString& value);

// Standard result codes of DoModal and message boxes.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// A modal message box with an OK button over owner (or on its own when null),
// titled with the application's name; the text is shown as plain text.
int AfxMessageBox(const QString& text, QMessageBox::Icon icon, QWidget* owner);

// A dialog made from a template: controls at their converted positions, in tab order.
class CDialog : public QDialog {
 public:
  // Builds the dialog and its controls from the template.
  explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; kIdOk or kIdCancel once it ends. Its owner takes
  // no input meanwhile. A template without the visible style keeps the dialog
  // hidden until ShowWindow.
  int DoModal();
  // Ends the modal dialog with kIdOk or kIdCancel.
  void EndDialog(int result);
  // The control with this id, or null.
  QWidget* GetDlgItem(int id) const;
  // The control made from the template's entry index (also those without an id), or null.
  QWidget* GetControl(std::size_t index) const;
  // Sets the text of the control with this id.
  void SetDlgItemText(int id, const QString& text);
  // Pushes (false) or pulls (true) the data exchange.
  bool UpdateData(bool saveAndValidate = true);
  // A modal message box owned by the dialog, titled with the application's name.
  int MessageBox(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);
  // Sets the window's large or small icon.
  void SetIcon(const QIcon& icon, bool bigIcon);
  // Lets the dialog take mouse and keyboard input, or not. A disabled dialog
  // keeps its look and repaints; it can still be asked to close.
  void EnableWindow(bool enable);
  // True while the dialog takes input.
  bool IsWindowEnabled() const noexcept { return m_inputBlocker == nullptr; }
  // Shows the dialog and makes it the active window, or hides it.
  void ShowWindow(bool show);
  // Starts (or restarts) the timer id, which elapses every elapseMs milliseconds.
  void SetTimer(int id, int elapseMs);
  // Stops the timer id.
  void KillTimer(int id);
  // Queues message for the message map; may be called from any thread while the dialog lives.
  void PostMessage(int message);
  // Lets files dropped anywhere on the dialog reach OnDropFiles.
  void DragAcceptFiles(bool accept = true);
  // The dialog-unit conversion of this dialog's font.
  const DialogUnits& Units() const noexcept { return m_units; }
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
  virtual void OnDropFiles(const QStringList& files);
  // The dialog's message map.
  virtual std::span<const MessageMapEntry> GetMessageMap() const;

  // The first showing runs OnInitDialog, gives the focus and centres the dialog.
  void setVisible(bool visible) override;
  // Esc and the close box take the cancel path.
  void reject() override;
  // Ends a modal loop of DoModal as well as QDialog's own.
  void done(int result) override;
  // F1 goes to the message map's Help entry.
  void keyPressEvent(QKeyEvent* event) override;
  // Return in edits that want it; files dragged over controls.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Files dragged over the dialog itself.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Timers of SetTimer.
  void timerEvent(QTimerEvent* event) override;
  // A disabled dialog that is activated hands the activation to its modal dialog.
  void changeEvent(QEvent* event) override;

 private:
  class InputBlocker;

  void CreateControls();
  void InitDialogOnce();
  void OnCommand(int id);
  bool Dispatch(MessageEvent event, int id);
  bool TakeDrop(QEvent* event);

  const DialogTemplate& m_template;
  DialogUnits m_units;
  std::vector<std::pair<int, QWidget*>> m_items;
  std::vector<std::pair<int, int>> m_timers;  // (timer id, Qt's timer id)
  std::unique_ptr<InputBlocker> m_inputBlocker;
  QEventLoop* m_modalLoop = nullptr;          // the loop of a hidden DoModal while it runs
  std::optional<int> m_modalResult;           // how that loop ends
  CDialog* m_modalChild = nullptr;            // the dialog running modally over this one
  bool m_initialized = false;
  bool m_positioned = false;
};

}  // namespace vlk::ui
