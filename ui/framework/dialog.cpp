#include "ui/framework/dialog.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTextDocument>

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

int CDialog::DoModal() { return exec() == QDialog::Accepted ? kIdOk : kIdCancel; }

QWidget* CDialog::GetDlgItem(int id) const {
  for (const auto& [itemId, widget] : m_items) {
    if (itemId == id && id != IDC_STATIC) return widget;
  }
  return nullptr;
}

QWidget* CDialog::GetControl(std::size_t index) const {
  return index < m_items.size() ? m_items[index].second : nullptr;
}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange{saveAndValidate, this};
  DoDataExchange(&exchange);
  return true;
}

int CDialog::MessageBox(const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, AfxGetAppName(), text, QMessageBox::Ok, this);
  box.exec();
  return kIdOk;
}

void CDialog::SetIcon(const QIcon& icon, bool bigIcon) {
  // Qt keeps one icon with all its sizes; both calls set the same one.
  (void)bigIcon;
  setWindowIcon(icon);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

void CDialog::OnOK() {
  if (!UpdateData(true)) return;
  QDialog::accept();
}

void CDialog::OnCancel() { QDialog::reject(); }

std::span<const MessageMapEntry> CDialog::GetMessageMap() const { return {}; }

void CDialog::setVisible(bool visible) {
  if (visible && !m_initialized) {
    m_initialized = true;
    if (OnInitDialog()) {
      for (const auto& [id, widget] : m_items) {
        if (widget->focusPolicy() & Qt::TabFocus) {
          widget->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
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
  return QDialog::eventFilter(watched, event);
}

void CDialog::OnCommand(int id) {
  if (Dispatch(MessageEvent::Click, id)) return;
  if (id == IDOK) OnOK();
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
