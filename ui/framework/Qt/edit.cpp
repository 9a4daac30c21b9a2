#include "ui/framework/edit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace vlk::ui {

void CEdit::Attach(QWidget* control) noexcept {
  m_line = qobject_cast<QLineEdit*>(control);
  m_multi = qobject_cast<QPlainTextEdit*>(control);
}

QWidget* CEdit::GetSafeHwnd() const noexcept {
  if (m_line != nullptr) return m_line;
  return m_multi;
}

int CEdit::GetWindowTextLength() const {
  if (m_line != nullptr) return static_cast<int>(m_line->text().size());
  if (m_multi != nullptr) return m_multi->document()->characterCount() - 1;
  return 0;
}

QString CEdit::GetWindowText() const { return GetControlText(GetSafeHwnd()); }

void CEdit::SetWindowText(const QString& text) { SetControlText(GetSafeHwnd(), text); }

void CEdit::SetSel(int start, int end, bool noScroll) {
  const int length = GetWindowTextLength();
  if (end < 0 || end > length) end = length;
  start = qBound(0, start, length);
  if (m_line != nullptr) {
    if (start == end) {
      m_line->setCursorPosition(end);  // QLineEdit keeps its caret in view by itself
    } else {
      m_line->setSelection(start, end - start);
    }
  } else if (m_multi != nullptr) {
    QTextCursor cursor(m_multi->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    m_multi->setTextCursor(cursor);
    if (!noScroll) m_multi->ensureCursorVisible();
  }
}

void CEdit::ReplaceSel(const QString& text, bool canUndo) {
  if (m_line != nullptr) {
    m_line->insert(text);
  } else if (m_multi != nullptr) {
    QTextDocument* document = m_multi->document();
    const bool undo = document->isUndoRedoEnabled();
    if (!canUndo) document->setUndoRedoEnabled(false);
    QTextCursor cursor = m_multi->textCursor();
    cursor.insertText(text);
    m_multi->setTextCursor(cursor);
    m_multi->ensureCursorVisible();
    if (!canUndo) document->setUndoRedoEnabled(undo);
  }
}

QString GetControlText(const QWidget* control) {
  if (const auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
  if (const auto* multi = qobject_cast<const QPlainTextEdit*>(control)) return multi->toPlainText();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  return {};
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(text);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
    multi->setPlainText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  }
}

}  // namespace vlk::ui
