// The main dialog: two stored paths, their fields and Browse buttons, the
// convert button, the exit button and the message log.
#pragma once

#include <QIcon>
#include <QString>
#include <span>

#include "ui/framework/dialog.h"
#include "ui/framework/edit.h"

namespace vlk::ui {

// The one dialog of vlkconv; hosts the conversion run.
class CConverterDlg : public CDialog {
 public:
  // Builds the dialog from template 102 and loads the application icon.
  explicit CConverterDlg(QWidget* parent = nullptr);

  // Adds text at the very end of the log, not undoable, and keeps the end in view.
  void AppendLog(const QString& text);
  // A modal warning with an OK button, titled with the application's name.
  void Alert(const QString& text);

  QString m_inputPath;   // the stored input path (field 1000)
  QString m_outputPath;  // the stored output path (field 1002)

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  std::span<const MessageMapEntry> GetMessageMap() const override;

  // Converts the stored input into the stored output (button 1004).
  void OnConvert();
  // Chooses the input and proposes the output beside it (button 1001).
  void OnBrowseInput();
  // Chooses the output (button 1003).
  void OnBrowseOutput();
  // F1: what the tool does, its version and the command for batches.
  void OnHelp();

  CEdit m_editLog;     // control 1005
  CEdit m_editInput;   // control 1000
  CEdit m_editOutput;  // control 1002
  QIcon m_hIcon;       // the application icon

 private:
  static const MessageMapEntry messageMap[];
};

// The help text that F1 shows.
QString HelpText();

}  // namespace vlk::ui
