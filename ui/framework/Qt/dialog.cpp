#include "ui/framework/dialog.h"
#include "ui/framework/Qt/window_port.h"
#include "ui/framework/Qt/window_timers.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <optional>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>
#include <QTimerEvent>
#include <QUrl>

#include "ui/framework/dialog_units.h"
#include "ui/framework/edit.h"
#include "ui/framework/win_app.h"

namespace vlk::ui {
namespace {

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QFont font;
  font.setFamilies(QStringList{Utf8(dialogTemplate.fontFace), Utf8(dialogTemplate.fallbackFontFace)});
  font.setPointSize(dialogTemplate.fontPointSize);
  return font;
}

bool IsReturn(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// What a disabled window does not take: the mouse, the keyboard, drops.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// The local files a drag carries; empty when it carries anything else as well.
CStringArray LocalFiles(const QMimeData* data) {
  CStringArray files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

// Base units of a font: the advance of the Latin letters and the font's height.
DialogUnits MeasureUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  return DialogUnits::FromLetters(
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
      metrics.height());
}

}  // namespace

int GetControlIndex(HWND control) {
  const auto* combo = qobject_cast<const QComboBox*>(control);
  return combo != nullptr ? combo->currentIndex() : -1;
}

void SetControlIndex(HWND control, int index) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentIndex(index);
}

bool GetControlCheck(HWND control) {
  const auto* box = qobject_cast<const QCheckBox*>(control);
  return box != nullptr && box->isChecked();
}

void SetControlCheck(HWND control, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(checked);
}

namespace {

QMessageBox::Icon BoxIcon(unsigned type) {
  switch (type & 0xF0u) {
    case 0x10: return QMessageBox::Critical;
    case 0x20: return QMessageBox::Question;
    case 0x30: return QMessageBox::Warning;
    case 0x40: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) {
  const QString text = Utf8(control.text);
  const unsigned style = control.style;
  switch (control.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, parent);
      // Return on a focused button presses it; elsewhere Return goes to the default button.
      button->setAutoDefault(true);
      button->setDefault(control.kind == ControlKind::DefPushButton);
      return button;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(text, parent);
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);  // the common control shows no percentage
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->addItems(text.split(u'\n'));
      return combo;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::LText: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setTextFormat(Qt::PlainText);
      return label;
    }
    case ControlKind::EditText:
      if (style & kMultiLine) {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly(style & kReadOnly);
        edit->setFrameShape(style & kBorder ? QFrame::StyledPanel : QFrame::NoFrame);
        edit->setLineWrapMode(style & kAutoHScroll ? QPlainTextEdit::NoWrap
                                                              : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(style & kVScroll ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(style & kHScroll ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
        edit->setTabChangesFocus(true);
        edit->setUndoRedoEnabled(!(style & kReadOnly));
        edit->document()->setDocumentMargin(2);
        return edit;
      } else {
        auto* edit = new QLineEdit(text, parent);
        edit->setFrame(style & kBorder);
        edit->setReadOnly(style & kReadOnly);
        return edit;
      }
  }
  return nullptr;
}


// Keeps the mouse and the keyboard from every control of one window, while
// leaving painting, timers, posted messages and close requests alone.
class InputBlocker final : public QObject {
 public:
  explicit InputBlocker(QWidget& window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == &m_window;
  }

 private:
  QWidget& m_window;
};

}  // namespace

// The Qt window of a CDialog: the controls of its template, the keyboard, the
// timers, posted messages and drops, handed to the dialog object's handlers.
class DialogWindow final : public QDialog, public qt::WindowPort {
 public:
  DialogWindow(CDialog& dialog, QWidget* parent)
      : QDialog(parent), m_dialog(dialog), m_units(MeasureUnits(DialogFont(dialog.Template()))) {
    const DialogTemplate& dialogTemplate = dialog.Template();
    setFont(DialogFont(dialogTemplate));
    setWindowTitle(Utf8(dialogTemplate.caption));
    const unsigned style = dialogTemplate.style;
    Qt::WindowFlags flags = (style & kAppWindow) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if (style & kCaption) flags |= Qt::WindowTitleHint;
    if (style & kSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style & kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    if (!(style & kThickFrame)) flags |= Qt::MSWindowsFixedSizeDialogHint;
    setWindowFlags(flags);
    const QSize client(m_units.ToPixelsX(dialogTemplate.cx), m_units.ToPixelsY(dialogTemplate.cy));
    if (style & kThickFrame) {
      resize(client);
    } else {
      setFixedSize(client);
    }
    CreateControls();
  }

  CDialog& Owner() noexcept { return m_dialog; }

  int DoModal() {
    if (m_dialog.Template().style & kVisible) return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
    // Hidden until ShowWindow: the loop is ours, and the owner is disabled the
    // way a modal dialog disables it, without changing its look.
    auto* owner = dynamic_cast<DialogWindow*>(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
    const bool ownerWasEnabled = owner != nullptr && owner->IsEnabled();
    if (owner != nullptr) {
      owner->Enable(false);
      owner->m_modalChild = this;
    }
    QEventLoop loop;
    m_modalResult.reset();
    m_modalLoop = &loop;
    InitDialogOnce();  // may already end the dialog
    if (!m_modalResult) loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
    if (owner != nullptr) {
      owner->m_modalChild = nullptr;
      if (ownerWasEnabled) owner->Enable(true);
    }
    return m_modalResult.value_or(kIdCancel);
  }

  QWidget* Item(int id) const {
    for (const auto& [itemId, widget] : m_items) {
      if (itemId == id && id != IDC_STATIC) return widget;
    }
    return nullptr;
  }

  QWidget* Control(std::size_t index) const { return index < m_items.size() ? m_items[index].second : nullptr; }

  void Enable(bool enable) {
    if (enable) {
      m_inputBlocker.reset();
    } else if (m_inputBlocker == nullptr) {
      m_inputBlocker = std::make_unique<InputBlocker>(*this);
    }
  }

  bool IsEnabled() const noexcept { return m_inputBlocker == nullptr; }

  void SetTimer(int id, int elapseMs) override { m_timers.Set(*this, id, elapseMs); }

  void KillTimer(int id) override { m_timers.Kill(*this, id); }

  void Post(int message) override {
    // A queued call is posted to the dialog's thread; it is dropped if the window goes first.
    QMetaObject::invokeMethod(this, [this, message] { m_dialog.Dispatch(MessageEvent::Message, message); },
                              Qt::QueuedConnection);
  }

  void AcceptDrops(bool accept) override {
    setAcceptDrops(accept);
    // Controls that take drops of their own (edits, the log's viewport) pass files on to the dialog.
    for (const auto& [id, widget] : m_items) {
      widget->installEventFilter(this);
      if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(this);
    }
  }

 protected:
  // The first showing runs OnInitDialog, gives the focus and centres the dialog.
  void setVisible(bool visible) override {
    if (visible && !m_positioned) {
      m_positioned = true;
      InitDialogOnce();
      const DialogTemplate& dialogTemplate = m_dialog.Template();
      if (!(dialogTemplate.style & kCenter) && dialogTemplate.x == 0 && dialogTemplate.y == 0) {
        // Position 0, 0 without the centre style: centred in the screen's work area.
        create();
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
      }
    }
    QDialog::setVisible(visible);
  }

  // Esc and the close box take the cancel path.
  void reject() override { m_dialog.OnCancel(); }

  // Ends a modal loop of DoModal as well as QDialog's own.
  void done(int result) override {
    QDialog::done(result);
    if (m_modalLoop != nullptr) {
      m_modalResult = result == QDialog::Accepted ? kIdOk : kIdCancel;
      m_modalLoop->exit();
    }
  }

  // F1 goes to the message map's Help entry.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::HelpContents) && m_dialog.Dispatch(MessageEvent::Help, 0)) return;
    QDialog::keyPressEvent(event);
  }

  // Return in edits that want it; files dragged over controls.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // An edit that wants Return keeps it from the default button, even when read-only.
    if (event->type() == QEvent::KeyPress && IsReturn(static_cast<QKeyEvent*>(event))) {
      auto* edit = qobject_cast<QPlainTextEdit*>(watched);
      if (edit != nullptr && edit->isReadOnly()) return true;
    }
    if (TakeDrop(event)) return true;
    return QDialog::eventFilter(watched, event);
  }

  // Files dragged over the dialog itself.
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!TakeDrop(event)) QDialog::dragEnterEvent(event);
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (!TakeDrop(event)) QDialog::dragMoveEvent(event);
  }
  void dropEvent(QDropEvent* event) override {
    if (!TakeDrop(event)) QDialog::dropEvent(event);
  }

  // Timers of SetTimer.
  void timerEvent(QTimerEvent* event) override {
    if (const std::optional<int> timer = m_timers.IdOf(event->timerId())) {
      m_dialog.Dispatch(MessageEvent::Timer, *timer);
      return;
    }
    QDialog::timerEvent(event);
  }

  // A disabled dialog that is activated hands the activation to its modal dialog.
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsEnabled() &&
        m_modalChild != nullptr && m_modalChild->isVisible()) {
      QPointer<DialogWindow> child = m_modalChild;
      QMetaObject::invokeMethod(this, [child] {
        if (child == nullptr) return;
        child->raise();
        child->activateWindow();
      }, Qt::QueuedConnection);
    }
    QDialog::changeEvent(event);
  }

 private:
  void CreateControls() {
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : m_dialog.Template().controls) {
      QWidget* widget = MakeControl(control, this);
      if (widget == nullptr) continue;
      widget->setGeometry(m_units.ToPixelsX(control.x), m_units.ToPixelsY(control.y), m_units.ToPixelsX(control.cx),
                          m_units.ToPixelsY(control.cy));
      const bool canFocus = widget->focusPolicy() != Qt::NoFocus;
      if (canFocus && !(control.style & kTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
      if (canFocus && (control.style & kTabStop)) {
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
      }
      if (control.kind == ControlKind::EditText && (control.style & kWantReturn)) {
        widget->installEventFilter(this);
      }
      const int id = control.id;
      if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, id] { m_dialog.OnCommand(id); });
      }
      m_items.emplace_back(id, widget);
    }
  }

  void InitDialogOnce() {
    if (m_initialized) return;
    m_initialized = true;
    if (m_dialog.OnInitDialog()) {
      for (const auto& [id, widget] : m_items) {
        if (widget->focusPolicy() & Qt::TabFocus) {
          widget->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }

  bool TakeDrop(QEvent* event) {
    const QEvent::Type type = event->type();
    if (!acceptDrops() || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
      return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    CStringArray files = LocalFiles(drop->mimeData());
    if (files.empty()) return false;  // text dragged into an edit stays the edit's
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
      // Handled once the drag has ended, so that a message box does not hold up the program it came from.
      QMetaObject::invokeMethod(this, [this, files = std::move(files)] { m_dialog.OnDropFiles(files); },
                                Qt::QueuedConnection);
    }
    return true;
  }

  CDialog& m_dialog;
  DialogUnits m_units;
  std::vector<std::pair<int, QWidget*>> m_items;
  qt::WindowTimers m_timers;
  std::unique_ptr<InputBlocker> m_inputBlocker;
  QEventLoop* m_modalLoop = nullptr;  // the loop of a hidden DoModal while it runs
  std::optional<int> m_modalResult;   // how that loop ends
  DialogWindow* m_modalChild = nullptr;  // the dialog running modally over this one
  bool m_initialized = false;
  bool m_positioned = false;
};

int AfxMessageBox(const CString& text, unsigned type, HWND owner) {
  const bool yesNo = (type & 0x0Fu) == MB_YESNO;
  QMessageBox box(BoxIcon(type), Utf8(AfxGetAppName()), Utf8(text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
  if (yesNo) {
    // The answers in the language of the texts, as the system's message box gives them.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  // Paths and file names are text: "<h1>" in a name must not become a heading.
  box.setTextFormat(Qt::PlainText);
  const int answer = box.exec();
  if (yesNo) return answer == QMessageBox::Yes ? IDYES : IDNO;
  return kIdOk;
}

CWnd* CWnd::FromHandle(HWND hwnd) noexcept {
  auto* window = dynamic_cast<DialogWindow*>(hwnd);
  return window != nullptr ? &window->Owner() : nullptr;
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_template(dialogTemplate),
      m_pParentWnd(pParentWnd),
      m_pWindow(std::make_unique<DialogWindow>(*this, pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr)) {
  m_hWnd = m_pWindow.get();
}

CDialog::~CDialog() {
  m_pWindow.reset();
  m_hWnd = nullptr;
}

int CDialog::DoModal() { return m_pWindow->DoModal(); }

void CDialog::EndDialog(int result) {
  QDialog& window = *m_pWindow;
  window.done(result == kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

HWND CDialog::GetDlgItem(int id) const { return m_pWindow->Item(id); }

HWND CDialog::GetControl(std::size_t index) const { return m_pWindow->Control(index); }

void CDialog::SetIcon(HICON icon, bool bigIcon) {
  // Qt keeps one icon with all its sizes; both calls set the same one.
  (void)bigIcon;
  if (icon != nullptr) m_pWindow->setWindowIcon(*icon);
}

void CDialog::EnableWindow(bool enable) { m_pWindow->Enable(enable); }

bool CDialog::IsWindowEnabled() const { return m_pWindow->IsEnabled(); }

void CDialog::ShowWindow(bool show) {
  QWidget& window = *m_pWindow;
  window.setVisible(show);
  // Shown is shown active, as a dialog is on Windows: Esc and Return reach it.
  if (show) m_pWindow->activateWindow();
}

bool CDialog::IsWindowVisible() const { return m_pWindow->isVisible(); }

}  // namespace vlk::ui
