// A modal dialog built from a dialog template, with a static message map that
// binds button clicks and keys to handler methods, and data exchange between
// controls and member variables.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <span>
#include <vector>

#include "ui/framework/dialog_units.h"
#include "ui/framework/dialog_template.h"

class QKeyEvent;

namespace vlk::ui {

class CDialog;
class CEdit;

// What a message-map entry reacts to.
enum class MessageEvent {
  Click,  // a push button with the entry's id was pressed
  Help,   // F1 was pressed anywhere in the dialog
};

// A handler method of a dialog, without arguments.
using CommandHandler = void (CDialog::*)();

// One entry of a message map.
struct MessageMapEntry {
  MessageEvent event;      // what happened
  int id;                  // to which control (0 for keys)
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

// A dialog made from a template: controls at their converted positions, in tab order.
class CDialog : public QDialog {
 public:
  // Builds the dialog and its controls from the template.
  explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  // Shows the dialog modally; kIdOk or kIdCancel once it closes.
  int DoModal();
  // The control with this id, or null.
  QWidget* GetDlgItem(int id) const;
  // The control made from the template's entry index (also those without an id), or null.
  QWidget* GetControl(std::size_t index) const;
  // Pushes (false) or pulls (true) the data exchange.
  bool UpdateData(bool saveAndValidate = true);
  // A modal message box owned by the dialog, titled with the application's name.
  int MessageBox(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);
  // Sets the window's large or small icon.
  void SetIcon(const QIcon& icon, bool bigIcon);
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
  // The cancel path (Esc, close box): closes without pulling.
  virtual void OnCancel();
  // The dialog's message map.
  virtual std::span<const MessageMapEntry> GetMessageMap() const;

  // The first showing runs OnInitDialog, gives the focus and centres the dialog.
  void setVisible(bool visible) override;
  // Esc and the close box take the cancel path.
  void reject() override;
  // F1 goes to the message map's Help entry.
  void keyPressEvent(QKeyEvent* event) override;
  // Keeps Return in edits that want it (the read-only log) from the default button.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void OnCommand(int id);
  bool Dispatch(MessageEvent event, int id);

  const DialogTemplate& m_template;
  DialogUnits m_units;
  std::vector<std::pair<int, QWidget*>> m_items;
  bool m_initialized = false;
};

}  // namespace vlk::ui
