// The main dialog: two stored paths, their fields and Browse buttons, the
// convert button, the exit button and the message log.
#pragma once

#include <span>

#include "app/converter.h"
#include "ui/framework/dialog.h"
#include "ui/framework/edit.h"

namespace vlk::ui {

class CProgressDlg;

// The one dialog of vlkconv; hosts the conversion run.
class CConverterDlg : public CDialog {
 public:
  // Builds the dialog from template 102 and loads the application icon.
  explicit CConverterDlg(CWnd* pParentWnd = nullptr);

  // Adds text at the very end of the log, not undoable, and keeps the end in view.
  void AppendLog(const CString& text);
  // A modal warning with an OK button, titled with the application's name.
  void Alert(const CString& text);
  // Takes path as the recording and proposes the output beside it (as Browse does).
  void SetRecording(const CString& path);

  CString m_inputPath;   // the stored input path (field 1000)
  CString m_outputPath;  // the stored output path (field 1002)
  bool m_confirmLargeCsv = true;  // asks before a CSV beyond a spreadsheet or over 1 GiB (ConfirmLargeCsv)

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  std::span<const MessageMapEntry> GetMessageMap() const override;
  // Esc and the close box; during a run they ask it to stop and close once it has.
  void OnCancel() override;
  // A recording dropped on the dialog is taken as after Browse.
  void OnDropFiles(const CStringArray& files) override;

  // Converts the input in the field into the output in the field (button 1004).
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
  HICON m_hIcon;       // the application icon

 private:
  // The stored paths into the fields, each with its caret at the end (the end of every command).
  void ShowStoredPaths();
  // Before a CSV beyond a spreadsheet or over 1 GiB (IsLargeCsv): says its
  // size and asks whether to go on; true to convert.
  bool ConfirmLargeCsv(const std::string& input);
  // After a cancelled run: says how large the partial CSV is and offers to remove it.
  void OfferToRemovePartial(const std::string& output);

  static const MessageMapEntry messageMap[];
  CProgressDlg* m_pRun = nullptr;  // the run going on, if any
  bool m_closeAfterRun = false;    // the dialog was asked to close during the run
  RunSession m_session;            // shared by the dialog's runs: a missing lock is said once
};

// The help text that F1 shows.
CString HelpText();

// Why files given from outside (the command line, a drop) cannot be taken as
// the recording: several of them, or one that is no file to read. Empty when
// files is one file to read, or none.
CString RecordingFilesProblem(const CStringArray& files);

// The message for command-line options vlkconv does not know.
CString UnknownOptionsProblem(const CStringArray& options);

}  // namespace vlk::ui
