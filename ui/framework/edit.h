// An edit control object: attached to a single-line (QLineEdit) or a
// multi-line (QPlainTextEdit) control of a dialog.
#pragma once

#include <QString>

class QWidget;
class QLineEdit;
class QPlainTextEdit;

namespace vlk::ui {

// Text, selection and replacement of an edit control, whichever kind it is.
class CEdit {
 public:
  // Binds this object to a control of a dialog (once).
  void Attach(QWidget* control) noexcept;
  // The attached control, or null.
  QWidget* GetSafeHwnd() const noexcept;

  // Length of the text in characters.
  int GetWindowTextLength() const;
  // The whole text.
  QString GetWindowText() const;
  // Replaces the whole text.
  void SetWindowText(const QString& text);
  // Selects from start to end (end -1: to the end of the text) and, unless
  // noScroll, scrolls the caret into view.
  void SetSel(int start, int end, bool noScroll = false);
  // Replaces the selection with text; canUndo false leaves nothing to undo.
  void ReplaceSel(const QString& text, bool canUndo = false);

 private:
  QLineEdit* m_line = nullptr;
  QPlainTextEdit* m_multi = nullptr;
};

// The text of any control that has one (edit, button, label, group box).
QString GetControlText(const QWidget* control);
// Sets the text of any control that has one.
void SetControlText(QWidget* control, const QString& text);

}  // namespace vlk::ui
