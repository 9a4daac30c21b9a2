// The viewer's main window: the menu, the waterfall view, the status bar, the
// timer that watches the file grow and the messages of the worker.
#pragma once

#include <optional>
#include <span>

#include "app/converter.h"
#include "ui/framework/frame_wnd.h"
#include "ui/recording_doc.h"
#include "ui/waterfall_view.h"

// The worker has news for the window.
inline constexpr int WM_VIEWER_WORKER = WM_APP + 1;
// The timer that looks at the file's size.
inline constexpr int IDT_VIEWER_GROWTH = 1;

namespace vlk::ui {

// The window of vlkview.
class CViewerFrame : public CFrameWnd {
 public:
  CViewerFrame();
  ~CViewerFrame() override;

  // Makes the window (hidden until ShowWindow).
  bool Create();
  // Opens the recording at path; a failure is said in a message box and the window keeps what it showed.
  bool OpenRecording(const CString& path);
  // Closes the recording.
  void CloseRecording();

  CRecordingDoc m_doc;    // the recording shown
  CWaterfallView m_view;  // the picture

 protected:
  std::span<const FrameMapEntry> GetMessageMap() const override;
  void OnDropFiles(const CStringArray& files) override;
  void OnClose() override;

  void OnFileOpen();
  void OnFileClose();
  void OnFileExportCsv();
  void OnFileExportPng();
  void OnAppExit();
  void OnViewWhole();
  void OnViewZoomIn();
  void OnViewZoomOut();
  void OnViewBack();
  void OnViewFollowEnd();
  void OnViewAutoLevels();
  // L: the levels typed in a small dialog.
  void OnViewLevels();
  void OnViewSidePlots();
  void OnViewViridis();
  void OnViewInferno();
  void OnViewGray();
  void OnViewMax();
  void OnViewMean();
  void OnViewMin();
  void OnEditCopy();
  void OnEditSelectView();
  void OnEditClearSelection();
  void OnEditAddMarker();
  void OnEditDeleteMarker();
  void OnEditClearMarkers();
  void OnHelpUsage();
  void OnWorker();
  void OnGrowthTimer();
  // Another recording was written in place of the one shown, or it was cut (from sweepsBefore
  // sweeps): it is shown anew, or the window says why not.
  void OnRecordingReplaced(std::optional<std::uint64_t> sweepsBefore = std::nullopt);
  // Takes what the file gained since it was looked at; false when it holds another recording now (then shown anew).
  bool CatchUp();

 private:
  void UpdateTitle();
  static const FrameMapEntry messageMap[];
  RunSession m_session;  // shared by the exports: a missing lock is said once
  int m_holdRefresh = 0;  // while above 0 (an export's dialogs and run) the recording is not looked at again
};

// The help text that F1 shows.
CString ViewerHelpText();

}  // namespace vlk::ui
