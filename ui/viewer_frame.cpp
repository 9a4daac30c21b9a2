#include "ui/viewer_frame.h"

#include "app/messages.h"
#include "app/picture_run.h"
#include "app/selection.h"
#include "conversion/output_path.h"
#include "platform/file.h"
#include "platform/text.h"
#include "render/view_image.h"
#include "render/waterfall.h"
#include "resources/string_table.h"
#include "ui/app_start.h"
#include "resources/version.h"
#include "ui/export_csv_dlg.h"
#include "ui/framework/clipboard.h"
#include "ui/framework/dialog.h"
#include "ui/framework/file_dialog.h"
#include "ui/framework/win_app.h"
#include "ui/image_size_dlg.h"
#include "ui/output_file_dialog.h"
#include "ui/progress_dlg.h"
#include "ui/levels_dlg.h"
#include "ui/resources/dialog_template.h"
#include "ui/resources/viewer_menu.h"

namespace vlk::ui {
namespace {

// The status bar: the readout, the state of the reading, the extent of the view.
constexpr int kPanes = 3;
// How often the file's size is looked at.
constexpr int kGrowthMs = 500;
// The least plot a window shrinks to, in pixels each way (the margins, the labels and the side plots around it).
constexpr std::uint32_t kMinPlot = 64;

// Keeps the recording as it is (no growth, no reopening) while it lives.
class HoldRefresh {
 public:
  explicit HoldRefresh(int& count) : m_count(count) { ++m_count; }
  ~HoldRefresh() { --m_count; }
  HoldRefresh(const HoldRefresh&) = delete;
  HoldRefresh& operator=(const HoldRefresh&) = delete;

 private:
  int& m_count;
};

// The viewer as the host of an export: the log kept for the message at the end, alerts shown.
class ExportHost final : public ConversionHost {
 public:
  explicit ExportHost(CFrameWnd& frame) : m_frame(frame) {}
  void AppendLog(const std::string& text) override { log += text; }
  void Alert(const std::string& text) override { m_frame.MessageBox(text, MB_ICONWARNING); }

  std::string log;  // the run's log texts, in order

 private:
  CFrameWnd& m_frame;
};

}  // namespace

const FrameMapEntry CViewerFrame::messageMap[] = {
    {FrameEvent::Command, ID_FILE_OPEN, AfxFrameHandler(&CViewerFrame::OnFileOpen)},
    {FrameEvent::Command, ID_FILE_CLOSE, AfxFrameHandler(&CViewerFrame::OnFileClose)},
    {FrameEvent::Command, ID_FILE_EXPORT_CSV, AfxFrameHandler(&CViewerFrame::OnFileExportCsv)},
    {FrameEvent::Command, ID_FILE_EXPORT_PNG, AfxFrameHandler(&CViewerFrame::OnFileExportPng)},
    {FrameEvent::Command, ID_APP_EXIT, AfxFrameHandler(&CViewerFrame::OnAppExit)},
    {FrameEvent::Command, ID_VIEW_WHOLE, AfxFrameHandler(&CViewerFrame::OnViewWhole)},
    {FrameEvent::Command, ID_VIEW_ZOOM_IN, AfxFrameHandler(&CViewerFrame::OnViewZoomIn)},
    {FrameEvent::Command, ID_VIEW_ZOOM_OUT, AfxFrameHandler(&CViewerFrame::OnViewZoomOut)},
    {FrameEvent::Command, ID_VIEW_BACK, AfxFrameHandler(&CViewerFrame::OnViewBack)},
    {FrameEvent::Command, ID_VIEW_FOLLOW_END, AfxFrameHandler(&CViewerFrame::OnViewFollowEnd)},
    {FrameEvent::Command, ID_VIEW_AUTO_LEVELS, AfxFrameHandler(&CViewerFrame::OnViewAutoLevels)},
    {FrameEvent::Command, ID_VIEW_LEVELS, AfxFrameHandler(&CViewerFrame::OnViewLevels)},
    {FrameEvent::Command, ID_VIEW_SIDE_PLOTS, AfxFrameHandler(&CViewerFrame::OnViewSidePlots)},
    {FrameEvent::Command, ID_VIEW_VIRIDIS, AfxFrameHandler(&CViewerFrame::OnViewViridis)},
    {FrameEvent::Command, ID_VIEW_INFERNO, AfxFrameHandler(&CViewerFrame::OnViewInferno)},
    {FrameEvent::Command, ID_VIEW_GRAY, AfxFrameHandler(&CViewerFrame::OnViewGray)},
    {FrameEvent::Command, ID_VIEW_MAX, AfxFrameHandler(&CViewerFrame::OnViewMax)},
    {FrameEvent::Command, ID_VIEW_MEAN, AfxFrameHandler(&CViewerFrame::OnViewMean)},
    {FrameEvent::Command, ID_VIEW_MIN, AfxFrameHandler(&CViewerFrame::OnViewMin)},
    {FrameEvent::Command, ID_EDIT_COPY, AfxFrameHandler(&CViewerFrame::OnEditCopy)},
    {FrameEvent::Command, ID_EDIT_SELECT_VIEW, AfxFrameHandler(&CViewerFrame::OnEditSelectView)},
    {FrameEvent::Command, ID_EDIT_CLEAR_SELECTION, AfxFrameHandler(&CViewerFrame::OnEditClearSelection)},
    {FrameEvent::Command, ID_EDIT_ADD_MARKER, AfxFrameHandler(&CViewerFrame::OnEditAddMarker)},
    {FrameEvent::Command, ID_EDIT_DELETE_MARKER, AfxFrameHandler(&CViewerFrame::OnEditDeleteMarker)},
    {FrameEvent::Command, ID_EDIT_CLEAR_MARKERS, AfxFrameHandler(&CViewerFrame::OnEditClearMarkers)},
    {FrameEvent::Command, ID_HELP_USAGE, AfxFrameHandler(&CViewerFrame::OnHelpUsage)},
    {FrameEvent::Message, WM_VIEWER_WORKER, AfxFrameHandler(&CViewerFrame::OnWorker)},
    {FrameEvent::Timer, IDT_VIEWER_GROWTH, AfxFrameHandler(&CViewerFrame::OnGrowthTimer)},
};

CViewerFrame::CViewerFrame() : m_view(m_doc) {}

// The worker goes before the window its messages are posted to.
CViewerFrame::~CViewerFrame() { m_doc.Close(); }

std::span<const FrameMapEntry> CViewerFrame::GetMessageMap() const { return messageMap; }

bool CViewerFrame::Create() {
  if (!CFrameWnd::Create("vlkview", resources::kViewerMenu, m_view, kPanes, 1280, 900)) return false;
  SetIcon(AfxLoadIcon(IDI_CONVERTER));
  const auto [minWidth, minHeight] = render::MinimumViewSize(kMinPlot);
  SetMinimumViewSize(static_cast<int>(minWidth), static_cast<int>(minHeight));
  CheckMenuRadioItem(ID_VIEW_VIRIDIS, ID_VIEW_GRAY, ID_VIEW_VIRIDIS);
  CheckMenuRadioItem(ID_VIEW_MAX, ID_VIEW_MIN, ID_VIEW_MAX);
  DragAcceptFiles(true);
  SetTimer(IDT_VIEWER_GROWTH, kGrowthMs);
  m_view.OnNewDocument();
  return true;
}

bool CViewerFrame::OpenRecording(const CString& path) {
  const CString problem = m_doc.Open(AbsolutePath(path), [this] { PostMessage(WM_VIEWER_WORKER); });
  if (!problem.empty()) {
    MessageBox(problem, MB_ICONWARNING);
    return false;
  }
  CheckMenuItem(ID_VIEW_FOLLOW_END, false);
  m_view.OnNewDocument();
  UpdateTitle();
  return true;
}

void CViewerFrame::CloseRecording() {
  m_doc.Close();
  m_view.OnNewDocument();
  UpdateTitle();
}

void CViewerFrame::UpdateTitle() {
  SetWindowText(m_doc.IsOpen() ? "vlkview - " + m_doc.GetTitle() : CString("vlkview"));
}

void CViewerFrame::OnFileOpen() {
  CFileDialog dialog(true, "vlk", m_doc.GetPathName(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                     "vlkファイル(*.vlk)|*.vlk|すべてのファイル(*.*)|*.*||", this);
  if (dialog.DoModal() == kIdOk) OpenRecording(dialog.GetPathName());
}

void CViewerFrame::OnFileClose() { CloseRecording(); }

void CViewerFrame::OnFileExportCsv() {
  if (!m_doc.IsOpen()) return;
  // The selection, else the view: the whole recording unzoomed, which is the plain table.
  const render::ViewRect rect = m_view.Selection().value_or(m_view.ViewRect());
  TableArguments args;
  // An empty recording has no window: the dialog says what it holds.
  if (const std::error_code ec = rect.sweeps == 0 || rect.bins == 0
                                     ? std::error_code()
                                     : SetWindowArguments(m_doc.Index(), rect, args)) {
    MessageBox(AfxFormatString(vlk::resources::LoadString(IDS_VIEW_READ_FAILED), {ec.message()}));
    return;
  }
  TableChoice choice;
  const std::string input = m_doc.GetPathName();
  std::string output;
  {
    // The dialogs look at the index, which the growth timer would replace meanwhile.
    const HoldRefresh hold(m_holdRefresh);
    CExportCsvDlg tableDialog(m_doc.Index(), args, this);
    if (tableDialog.DoModal() != kIdOk) return;
    choice = tableDialog.Choice();
    // Left as it was filled, the window is the selection itself: exactly its sweeps and
    // bins, as Ctrl+C copies them, even where other sweeps share its times (a clock that
    // stepped back) or other bins its frequencies.
    if (rect.sweeps > 0 && rect.bins > 0 && HasTableWindow(m_doc.Index(), rect, choice.table)) {
      SetTableSelection(m_doc.Index(), rect, choice.table);
    }
    COutputFileDialog dialog = choice.workbook
                                   ? COutputFileDialog("xlsx", "xlsxファイル(*.xlsx)|*.xlsx|すべてのファイル(*.*)|*.*||",
                                                       ProposeOutputPath(input, "xlsx"), this)
                                   : COutputFileDialog(ProposeOutputPath(input), this);
    if (dialog.DoModal() != kIdOk) return;
    output = dialog.GetPathName();
  }
  if (!CatchUp()) return;
  // The run opens the path again: it must still name the file shown. Synced: the success
  // said means the CSV is on the disk.
  const RunOptions options{.table = choice.table, .rowsPerFile = choice.rowsPerFile, .sameInputAs = &m_doc.File(),
                             .sync = true, .workbook = choice.workbook};
  const HoldRefresh hold(m_holdRefresh);
  ExportHost host(*this);
  ConversionResult result;
  {
    CProgressDlg run([&](ConversionHost& runHost) { return RunConversion(input, output, runHost, options, &m_session); },
                     host, this);
    result = run.Run();
  }
  if (result.status == ConversionStatus::Stopped) host.log += CancelledLogText(output, choice.workbook);
  if (!host.log.empty()) MessageBox(host.log, result.error ? MB_ICONWARNING : MB_ICONINFORMATION);
}

void CViewerFrame::OnFileExportPng() {
  using vlk::resources::LoadString;
  if (!m_doc.IsOpen()) return;
  render::RenderOptions options = m_view.PictureOptions();
  const HoldRefresh hold(m_holdRefresh);
  // The plot area's size, the window's to begin with, as vlk2png's --size.
  CImageSizeDlg sizeDialog(options.width, options.height, this);
  if (sizeDialog.DoModal() != kIdOk) return;
  options.width = sizeDialog.Width();
  options.height = sizeDialog.Height();
  // The view itself, its sweeps and bins: the picture of what the window shows.
  const render::ViewRect& rect = m_view.ViewRect();
  if (rect.sweeps > 0 && rect.bins > 0) options.window = rect;
  const std::string input = m_doc.GetPathName();
  COutputFileDialog dialog("png", "PNG画像(*.png)|*.png|すべてのファイル(*.*)|*.*||", ProposeOutputPath(input, "png"),
                           this);
  if (dialog.DoModal() != kIdOk) return;
  const std::string output = dialog.GetPathName();
  // The recording shown was replaced meanwhile: its picture is not this file's.
  if (m_doc.IsReplaced()) {
    MessageBox(DisplayPath(input) + ": " + ErrorText(ConversionErrc::HeaderChanged));
    return;
  }
  options.name = m_doc.GetTitle();
  // On the progress window's worker, as a CSV export runs: the window stays responsive, and
  // キャンセル, Esc, the close box and SIGTERM stop the fold between its pieces. Synced: the
  // success said means the picture is on the disk.
  PictureResult picture;
  ExportHost host(*this);
  {
    CProgressDlg run(
        [&](ConversionHost& runHost) {
          picture = RunPicture(input, output, options, {.sync = true, .sameInputAs = &m_doc.File()}, &runHost);
          ConversionResult result;
          result.status = picture.status == PictureStatus::Drawn     ? ConversionStatus::Converted
                          : picture.status == PictureStatus::Stopped ? ConversionStatus::Stopped
                                                                     : ConversionStatus::OutputFailed;
          return result;
        },
        host, this);
    (void)run.Run();
  }
  // A cancelled picture was never written; the old file is as it was.
  if (picture.status == PictureStatus::Stopped) return;
  if (picture.status == PictureStatus::Failed) {
    MessageBox(picture.failure);
    return;
  }
  CString said = AfxFormatString(LoadString(IDS_VIEW_PNG_WRITTEN),
                                 {DisplayPath(output), std::to_string(picture.drawing.imageWidth),
                                  std::to_string(picture.drawing.imageHeight)});
  for (const std::string& warning : picture.warnings) said += "\n" + warning;
  MessageBox(said, picture.warnings.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
}

void CViewerFrame::OnAppExit() { SendClose(); }

void CViewerFrame::OnClose() {
  KillTimer(IDT_VIEWER_GROWTH);
  m_doc.Close();  // stops the worker: nothing is posted to a window that is going
  CFrameWnd::OnClose();
}

void CViewerFrame::OnDropFiles(const CStringArray& files) {
  if (files.size() > 1) {
    MessageBox(AfxFormatString(vlk::resources::LoadString(IDS_VIEW_MANY_FILES), {std::to_string(files.size())}));
  } else if (!files.empty()) {
    OpenRecording(files.front());
  }
}

void CViewerFrame::OnViewWhole() { m_view.ShowWhole(); }
void CViewerFrame::OnViewZoomIn() { m_view.Zoom(0.5); }
void CViewerFrame::OnViewZoomOut() { m_view.Zoom(2.0); }
void CViewerFrame::OnViewBack() { m_view.Back(); }

void CViewerFrame::OnViewFollowEnd() {
  m_view.SetFollowEnd(!m_view.IsFollowingEnd());
  CheckMenuItem(ID_VIEW_FOLLOW_END, m_view.IsFollowingEnd());
}

void CViewerFrame::OnViewAutoLevels() { m_view.AutoLevels(); }

void CViewerFrame::OnViewLevels() {
  CLevelsDlg dialog(m_view.Range(), this);
  if (dialog.DoModal() == kIdOk) m_view.SetLevels(dialog.Range());
}

void CViewerFrame::OnViewSidePlots() {
  m_view.SetSidePlots(!m_view.HasSidePlots());
  CheckMenuItem(ID_VIEW_SIDE_PLOTS, m_view.HasSidePlots());
}

void CViewerFrame::OnViewViridis() {
  CheckMenuRadioItem(ID_VIEW_VIRIDIS, ID_VIEW_GRAY, ID_VIEW_VIRIDIS);
  m_view.SetColormap(render::Colormap::Viridis);
}

void CViewerFrame::OnViewInferno() {
  CheckMenuRadioItem(ID_VIEW_VIRIDIS, ID_VIEW_GRAY, ID_VIEW_INFERNO);
  m_view.SetColormap(render::Colormap::Inferno);
}

void CViewerFrame::OnViewGray() {
  CheckMenuRadioItem(ID_VIEW_VIRIDIS, ID_VIEW_GRAY, ID_VIEW_GRAY);
  m_view.SetColormap(render::Colormap::Gray);
}

void CViewerFrame::OnViewMax() {
  CheckMenuRadioItem(ID_VIEW_MAX, ID_VIEW_MIN, ID_VIEW_MAX);
  m_view.SetReduction(Reduction::Max);
}

void CViewerFrame::OnViewMean() {
  CheckMenuRadioItem(ID_VIEW_MAX, ID_VIEW_MIN, ID_VIEW_MEAN);
  m_view.SetReduction(Reduction::Mean);
}

void CViewerFrame::OnViewMin() {
  CheckMenuRadioItem(ID_VIEW_MAX, ID_VIEW_MIN, ID_VIEW_MIN);
  m_view.SetReduction(Reduction::Min);
}

void CViewerFrame::OnEditCopy() {
  using vlk::resources::LoadString;
  const std::optional<render::ViewRect> rect = m_view.CopyRect();
  if (!m_doc.IsOpen() || !rect) {
    MessageBox(CString(LoadString(IDS_VIEW_COPY_NOTHING)), MB_ICONINFORMATION);
    return;
  }
  const RecordingWindow& window = *rect;
  const std::uint64_t cells = rect->sweeps * rect->bins;
  if (cells > kMaxCopyCells) {
    // What vlk2csv takes to write the same part, to paste into the platform's shell; the path shown
    // as every message shows one (control characters as '?'), then quoted.
    TableArguments args;
    CString command = "vlk2csv";
    if (!SetWindowArguments(m_doc.Index(), window, args)) {
      for (const auto& [name, value] : {std::pair{" --fmin ", args.fmin}, std::pair{" --fmax ", args.fmax},
                                        std::pair{" --from ", args.from}, std::pair{" --to ", args.to}}) {
        if (value) command += name + platform::ShellWord(*value);
      }
    }
    command += " " + platform::ShellWord(DisplayPath(m_doc.GetPathName()));
    if (MessageBox(AfxFormatString(LoadString(IDS_VIEW_COPY_TOO_MANY),
                                   {std::to_string(cells), std::to_string(kMaxCopyCells), command}),
                   MB_ICONQUESTION | MB_YESNO) == IDYES) {
      OnFileExportCsv();
    }
    return;
  }
  CString text;
  if (const std::error_code ec = WindowText(m_doc.Index(), window, text)) {
    MessageBox(AfxFormatString(LoadString(IDS_VIEW_READ_FAILED), {ec.message()}));
  } else if (!AfxSetClipboardText(text)) {
    MessageBox(CString(LoadString(IDS_VIEW_COPY_FAILED)));
  }
}

void CViewerFrame::OnEditSelectView() { m_view.SelectView(); }
void CViewerFrame::OnEditClearSelection() { m_view.Select(std::nullopt); }
void CViewerFrame::OnEditAddMarker() { m_view.AddMarkerAtCursor(); }
void CViewerFrame::OnEditDeleteMarker() { m_view.DeleteMarkerAtCursor(); }
void CViewerFrame::OnEditClearMarkers() { m_view.ClearMarkers(); }

void CViewerFrame::OnHelpUsage() { MessageBox(ViewerHelpText(), MB_ICONINFORMATION); }

void CViewerFrame::OnWorker() {
  if (m_doc.IsReplaced() && m_holdRefresh == 0) {
    OnRecordingReplaced();
  } else {
    m_view.OnWorkerNews();
  }
}

void CViewerFrame::OnGrowthTimer() {
  if (m_holdRefresh == 0) (void)CatchUp();
}

bool CViewerFrame::CatchUp() {
  const std::uint64_t before = m_doc.Sweeps();
  switch (m_doc.Refresh()) {
    case RecordingChange::None: return true;
    case RecordingChange::Grown: m_view.OnGrown(before); return true;
    case RecordingChange::Replaced: OnRecordingReplaced(); return false;
    case RecordingChange::Shrunk: OnRecordingReplaced(before); return false;
  }
  return true;
}

void CViewerFrame::OnRecordingReplaced(std::optional<std::uint64_t> sweepsBefore) {
  using vlk::resources::LoadString;
  // Nothing of the old recording is kept: neither its picture nor its selection and markers fit
  // the new one, nor those of a cut one the sweeps that went.
  const CString path = m_doc.GetPathName();
  const CString problem = m_doc.Open(path, [this] { PostMessage(WM_VIEWER_WORKER); });
  if (problem.empty()) {
    CheckMenuItem(ID_VIEW_FOLLOW_END, false);
    m_view.OnNewDocument();
    UpdateTitle();
    if (sweepsBefore) {
      MessageBox(AfxFormatString(LoadString(IDS_VIEW_SHRUNK), {DisplayPath(path), std::to_string(*sweepsBefore),
                                                              std::to_string(m_doc.Sweeps())}),
                 MB_ICONWARNING);
    } else {
      MessageBox(AfxFormatString(LoadString(IDS_VIEW_REPLACED), {DisplayPath(path)}), MB_ICONINFORMATION);
    }
  } else {
    CloseRecording();
    MessageBox(AfxFormatString(LoadString(IDS_VIEW_REPLACED_UNREADABLE), {DisplayPath(path), problem}), MB_ICONWARNING);
  }
}

CString ViewerHelpText() {
  return AfxFormatString(vlk::resources::LoadString(IDS_VIEW_HELP_TEXT), {vlk::resources::kFileVersion});
}

}  // namespace vlk::ui
