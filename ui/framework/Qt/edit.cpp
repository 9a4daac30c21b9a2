/*
 * Reads and changes the text, selection and caret of Qt widgets through the calls of an edit
 * control. CEdit casts m_hWnd to find out whether it holds a single-line or a multi-line editor;
 * its whole-text calls go on to GetControlText and SetControlText, which also serve buttons,
 * labels and group boxes. CString holds UTF-8 and Qt holds UTF-16, so text is converted at each
 * crossing. A null or unsupported control reads as empty and ignores changes.
 */
#include "ui/framework/edit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace vlk::ui {
namespace {

QString Utf8(const CString& text) { return QString::fromStdString(text); }

QLineEdit* Line(HWND control) { return qobject_cast<QLineEdit*>(control); }
QPlainTextEdit* Multi(HWND control) { return qobject_cast<QPlainTextEdit*>(control); }

}  // namespace

int CEdit::GetWindowTextLength() const {
  if (QLineEdit* line = Line(m_hWnd)) return static_cast<int>(line->text().size());
  // A document also counts its final paragraph separator: "ab" gives 3 - 1 = 2, an empty document
  // 1 - 1 = 0.
  if (QPlainTextEdit* multi = Multi(m_hWnd)) return multi->document()->characterCount() - 1;
  return 0;
}

CString CEdit::GetWindowText() const { return GetControlText(m_hWnd); }

void CEdit::SetWindowText(const CString& text) { SetControlText(m_hWnd, text); }

void CEdit::SetSel(int start, int end, bool noScroll) {
  const int length = GetWindowTextLength();
  // A negative end means the end of the text: (0, -1) on five characters selects 0 to 5. Positions
  // count UTF-16 units, not CString bytes.
  if (end < 0 || end > length) end = length;
  start = qBound(0, start, length);
  if (QLineEdit* line = Line(m_hWnd)) {
    if (start == end) {
      line->setCursorPosition(end);  // QLineEdit keeps its caret in view by itself
    } else {
      line->setSelection(start, end - start);
    }
  } else if (QPlainTextEdit* multi = Multi(m_hWnd)) {
    QTextCursor cursor(multi->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    multi->setTextCursor(cursor);
    if (!noScroll) multi->ensureCursorVisible();
  }
}

void CEdit::ReplaceSel(const CString& text, bool canUndo) {
  if (QLineEdit* line = Line(m_hWnd)) {
    line->insert(Utf8(text));
  } else if (QPlainTextEdit* multi = Multi(m_hWnd)) {
    QTextDocument* document = multi->document();
    const bool undo = document->isUndoRedoEnabled();
    // Turning undo off also clears the steps recorded so far. The saved setting is put back
    // afterwards, so a document without undo stays without it.
    if (!canUndo) document->setUndoRedoEnabled(false);
    QTextCursor cursor = multi->textCursor();
    cursor.insertText(Utf8(text));
    // textCursor() returned a copy, so the widget's caret follows only when the cursor is handed
    // back.
    multi->setTextCursor(cursor);
    multi->ensureCursorVisible();
    if (!canUndo) document->setUndoRedoEnabled(undo);
  }
}

CString GetControlText(HWND control) {
  QString text;
  if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
    text = line->text();
  } else if (const auto* multi = qobject_cast<const QPlainTextEdit*>(control)) {
    text = multi->toPlainText();
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    text = button->text();
  } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
    text = label->text();
  } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
    text = group->title();
  }
  return text.toStdString();
}

void SetControlText(HWND control, const CString& value) {
  const QString text = Utf8(value);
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
