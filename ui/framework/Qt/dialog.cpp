#include "ui/framework/dialog.h"

#include <QAbstractScrollArea>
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
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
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

}  // namespace

// Keeps the mouse and the keyboard from every control of one window, while
// leaving painting, timers, posted messages and close requests alone.
class CDialog::InputBlocker final : public QObject {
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

int AfxMessageBox(const QString& text, QMessageBox::Icon icon, QWidget* owner) {
  QMessageBox box(icon, AfxGetAppName(), text, QMessageBox::Ok, owner);
  // Paths and file names are text: "<h1>" in a name must not become a heading.
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return kIdOk;
}

void DDX_Control(CDataExchange* pDX, int id, CEdit& control) {
  if (control.GetSafeHwnd() == nullptr) control.Attach(pDX->m_pDlgWnd->GetDlgItem(id));
}

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
  QWidget* control = pDX->m_pDlgWnd->GetDlgItem(id);
  if (control == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = GetControlText(control);
  } else {
    SetControlText(control, value);
  }
}

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate), m_units(DialogFont(dialogTemplate)) {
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

CDialog::~CDialog() = default;

void CDialog::CreateControls() {
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : m_template.controls) {
    QWidget* widget = MakeControl(control, this);
    if (widget == nullptr) continue;
    widget->setGeometry(m_units.ToPixels(control.x, control.y, control.cx, control.cy));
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
      connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    }
    m_items.emplace_back(id, widget);
  }
}

int CDialog::DoModal() {
  if (m_template.style & kVisible) return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
  // Hidden until ShowWindow: the loop is ours, and the owner is disabled the
  // way a modal dialog disables it, without changing its look.
  auto* owner = dynamic_cast<CDialog*>(parentWidget() != nullptr ? parentWidget()->window() : nullptr);
  const bool ownerWasEnabled = owner != nullptr && owner->IsWindowEnabled();
  if (owner != nullptr) {
    owner->EnableWindow(false);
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
    if (ownerWasEnabled) owner->EnableWindow(true);
  }
  return m_modalResult.value_or(kIdCancel);
}

void CDialog::EndDialog(int result) { done(result == kIdOk ? QDialog::Accepted : QDialog::Rejected); }

void CDialog::done(int result) {
  QDialog::done(result);
  if (m_modalLoop != nullptr) {
    m_modalResult = result == QDialog::Accepted ? kIdOk : kIdCancel;
    m_modalLoop->exit();
  }
}

QWidget* CDialog::GetDlgItem(int id) const {
  for (const auto& [itemId, widget] : m_items) {
    if (itemId == id && id != IDC_STATIC) return widget;
  }
  return nullptr;
}

QWidget* CDialog::GetControl(std::size_t index) const {
  return index < m_items.size() ? m_items[index].second : nullptr;
}

void CDialog::SetDlgItemText(int id, const QString& text) { SetControlText(GetDlgItem(id), text); }

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange{saveAndValidate, this};
  DoDataExchange(&exchange);
  return true;
}

int CDialog::MessageBox(const QString& text, QMessageBox::Icon icon) { return AfxMessageBox(text, icon, this); }

void CDialog::SetIcon(const QIcon& icon, bool bigIcon) {
  // Qt keeps one icon with all its sizes; both calls set the same one.
  (void)bigIcon;
  setWindowIcon(icon);
}

void CDialog::EnableWindow(bool enable) {
  if (enable) {
    m_inputBlocker.reset();
  } else if (m_inputBlocker == nullptr) {
    m_inputBlocker = std::make_unique<InputBlocker>(*this);
  }
}

void CDialog::ShowWindow(bool show) {
  setVisible(show);
  // Shown is shown active, as a dialog is on Windows: Esc and Return reach it.
  if (show) activateWindow();
}

void CDialog::SetTimer(int id, int elapseMs) {
  KillTimer(id);
  m_timers.emplace_back(id, startTimer(elapseMs));
}

void CDialog::KillTimer(int id) {
  std::erase_if(m_timers, [this, id](const std::pair<int, int>& timer) {
    if (timer.first != id) return false;
    killTimer(timer.second);
    return true;
  });
}

void CDialog::PostMessage(int message) {
  // A queued call is posted to the dialog's thread; it is dropped if the dialog goes first.
  QMetaObject::invokeMethod(this, [this, message] { Dispatch(MessageEvent::Message, message); },
                            Qt::QueuedConnection);
}

void CDialog::DragAcceptFiles(bool accept) {
  setAcceptDrops(accept);
  // Controls that take drops of their own (edits, the log's viewport) pass files on to the dialog.
  for (const auto& [id, widget] : m_items) {
    widget->installEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->installEventFilter(this);
  }
}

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

void CDialog::OnDropFiles(const QStringList& files) { (void)files; }

std::span<const MessageMapEntry> CDialog::GetMessageMap() const { return {}; }

void CDialog::InitDialogOnce() {
  if (m_initialized) return;
  m_initialized = true;
  if (OnInitDialog()) {
    for (const auto& [id, widget] : m_items) {
      if (widget->focusPolicy() & Qt::TabFocus) {
        widget->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
}

void CDialog::setVisible(bool visible) {
  if (visible && !m_positioned) {
    m_positioned = true;
    InitDialogOnce();
    if (!(m_template.style & kCenter) && m_template.x == 0 && m_template.y == 0) {
      // Position 0, 0 without the centre style: centred in the screen's work area.
      create();
      QRect frame = frameGeometry();
      frame.moveCenter(screen()->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::setVisible(visible);
}

void CDialog::reject() { OnCancel(); }

void CDialog::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::HelpContents) && Dispatch(MessageEvent::Help, 0)) return;
  QDialog::keyPressEvent(event);
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
  // An edit that wants Return keeps it from the default button, even when read-only.
  if (event->type() == QEvent::KeyPress && IsReturn(static_cast<QKeyEvent*>(event))) {
    auto* edit = qobject_cast<QPlainTextEdit*>(watched);
    if (edit != nullptr && edit->isReadOnly()) return true;
  }
  if (TakeDrop(event)) return true;
  return QDialog::eventFilter(watched, event);
}

void CDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakeDrop(event)) QDialog::dragEnterEvent(event);
}

void CDialog::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakeDrop(event)) QDialog::dragMoveEvent(event);
}

void CDialog::dropEvent(QDropEvent* event) {
  if (!TakeDrop(event)) QDialog::dropEvent(event);
}

bool CDialog::TakeDrop(QEvent* event) {
  const QEvent::Type type = event->type();
  if (!acceptDrops() || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)) {
    return false;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const QStringList files = LocalFiles(drop->mimeData());
  if (files.isEmpty()) return false;  // text dragged into an edit stays the edit's
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    // Handled once the drag has ended, so that a message box does not hold up the program it came from.
    QMetaObject::invokeMethod(this, [this, files] { OnDropFiles(files); }, Qt::QueuedConnection);
  }
  return true;
}

void CDialog::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qtId] : m_timers) {
    if (qtId == event->timerId()) {
      const int timer = id;  // the handler may kill timers
      Dispatch(MessageEvent::Timer, timer);
      return;
    }
  }
  QDialog::timerEvent(event);
}

void CDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsWindowEnabled() &&
      m_modalChild != nullptr && m_modalChild->isVisible()) {
    CDialog* child = m_modalChild;
    QMetaObject::invokeMethod(child, [child] {
      child->raise();
      child->activateWindow();
    }, Qt::QueuedConnection);
  }
  QDialog::changeEvent(event);
}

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

}  // namespace vlk::ui
