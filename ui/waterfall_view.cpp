/*
 * Turns a rectangle of sweeps and bins into a picture, and the mouse and keys into new rectangles.
 * Refold lays out the plot for m_rect and fills m_grid, from an exact fold when the view is small
 * and from the peak cache otherwise; Repaint turns m_grid into m_image, and OnDraw copies that to
 * the screen. OnWorkerNews later swaps cached cells for exact ones. While m_time is set, the rows
 * follow time in segments with bands between them, and m_pieces says which rows show which sweeps.
 * A change of m_rect or of the layout needs Refold; one of levels or colours needs just Repaint.
 */
#include "ui/waterfall_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/messages.h"
#include "conversion/amplitude_text.h"
#include "conversion/utc_time.h"
#include "resources/string_table.h"

namespace vlk::ui {
namespace {

constexpr double kWheelStep = 0.8;   // the view's share left by one notch of the wheel in
constexpr int kDragThreshold = 4;    // pixels a drag must cover to zoom into its rectangle
constexpr std::uint64_t kReadoutBytes = 4u << 20;  // a pixel's sweeps read for its max and mean, at most
constexpr int kMarkerReach = 6;      // pixels across and down from a marker's middle that Delete takes it at

std::string Amplitude(float value) {
  std::string text;
  FormatAmplitude(text, value);
  return text;
}

}  // namespace

// An empty rectangle stands for a closed recording. Refold and OnWorkerNews compare m_rect with
// this result to tell the full view from a part, so it must follow the present sweep count.
render::ViewRect CWaterfallView::Whole() const {
  if (!m_doc.IsOpen()) return {};
  return {0, m_doc.Sweeps(), 0, m_doc.Header().binCount};
}

// The old rectangle, markers and history refer to sweeps of the former recording, so they go
// before Refold reads the new one. The colour map, the reduction and the side plots are choices of
// the user and stay.
void CWaterfallView::OnNewDocument() {
  m_rect = Whole();
  m_selection.reset();
  m_markers.clear();
  m_markerRows.clear();
  m_cursorPoint.reset();
  m_history.clear();
  m_manualRange.reset();
  m_followEnd = false;
  m_drag = Drag::None;
  Refold();
}

// The way to change the view with a step for Back. An unchanged rectangle returns early, so a pan
// against the edge neither leaves an empty step in the history nor folds the same cells again.
void CWaterfallView::Navigate(const render::ViewRect& rect) {
  if (rect == m_rect) return;
  m_history.push_back(m_rect);
  m_rect = rect;
  Refold();
}

void CWaterfallView::ShowWhole() {
  if (m_doc.IsOpen()) Navigate(Whole());
}

// Scales the time span around its middle and leaves the frequencies alone. The factor is the share
// of the view that remains: 0.5 turns 1000 sweeps into 500.
void CWaterfallView::Zoom(double factor) {
  if (!m_doc.IsOpen()) return;
  Navigate(render::RectOf(render::ZoomSpan(render::TimeSpan(m_rect), factor, 0.5, m_doc.Sweeps()),
                          render::FrequencySpan(m_rect)));
}

// Sets m_rect directly: going through Navigate would push the view being left and make two steps
// swap for ever.
void CWaterfallView::Back() {
  if (m_history.empty()) return;
  m_rect = m_history.back();
  m_history.pop_back();
  Refold();
}

// Panning by the full sweep count is at least as far as the end can be, and PanSpan holds the span
// within the recording. The length of the view is kept.
void CWaterfallView::SetFollowEnd(bool follow) {
  m_followEnd = follow;
  if (follow && m_doc.IsOpen()) {
    const std::uint64_t total = m_doc.Sweeps();
    Navigate(render::RectOf(render::PanSpan(render::TimeSpan(m_rect), static_cast<std::int64_t>(total), total),
                            render::FrequencySpan(m_rect)));
  }
  // Navigate does nothing when the view is already at the end, and turning the mode off does not
  // call it, so the status text is brought up to date here.
  UpdateStatus();
}

// Without a manual range Repaint derives the levels from the cells on view, so they can change as
// the view moves.
void CWaterfallView::AutoLevels() {
  m_manualRange.reset();
  Repaint();
}

// The grid holds values and not colours, so new levels need no new fold. They stay in force until
// AutoLevels or another document clears them.
void CWaterfallView::SetLevels(const render::AmplitudeRange& range) {
  m_manualRange = range;
  Repaint();
}

void CWaterfallView::SetColormap(render::Colormap colormap) {
  m_colormap = colormap;
  Repaint();
}

// m_reduction is set before the branch because Refold reads it to decide whether to gather means.
void CWaterfallView::SetReduction(Reduction reduction) {
  m_reduction = reduction;
  // A folded view holds the maxima and minima; the mean only where it was asked for.
  if (reduction == Reduction::Mean && !m_grid.HasMean() && m_grid.rows > 0) {
    Refold();
  } else {
    Repaint();
  }
}

// Called after the recording has grown, with the sweep count from before. A view of sweeps 0 to
// 999 with before at 1000 and a new total of 1200 becomes 0 to 1199, even if it shows part of the
// bins. The history is left alone, since growth is no step of the user.
void CWaterfallView::OnGrown(std::uint64_t before) {
  const std::uint64_t total = m_doc.Sweeps();
  if (m_rect.firstSweep == 0 && m_rect.sweeps == before) {
    m_rect.sweeps = total;  // the whole recording stays the whole
  } else if (m_followEnd) {
    m_rect = render::RectOf(render::PanSpan(render::TimeSpan(m_rect), static_cast<std::int64_t>(total), total),
                            render::FrequencySpan(m_rect));
  } else {
    // The sweeps on view are the same ones, but the status bar shows the total, which has changed.
    UpdateStatus();
    return;
  }
  Refold();
}

// Builds m_grid anew for m_rect and the window's size. Results belonging to the former view are
// dropped first, then the layout by time is tried, and the plain layout by sweep number is used if
// that gives nothing. It ends in Repaint, so callers need not repaint themselves.
void CWaterfallView::Refold() {
  const CRect client = GetClientRect();
  // A window without area still gets one pixel each way, so the layout is not asked for a size of
  // zero or less.
  m_frameLayout = render::LayOutView(static_cast<std::uint32_t>(std::max(client.Width(), 1)),
                                     static_cast<std::uint32_t>(std::max(client.Height(), 1)), m_sidePlots);
  const std::uint32_t width = m_frameLayout.plotWidth, height = m_frameLayout.plotHeight;
  m_refining = false;
  m_grid = {};
  m_segmentGrids.clear();
  m_nextSegment = 0;
  m_time.reset();
  if (m_doc.IsOpen()) {
    const bool withMean = m_reduction == Reduction::Mean;
    // Views whose records fit in kExactViewBytes are folded here, on the calling thread; larger
    // ones show the cache first and leave the exact fold to the worker.
    const bool exact = m_rect.sweeps * m_doc.Index().RecordSize() <= kExactViewBytes;
    m_time = LayOutTime();
    if (m_time) {
      // Each segment folded as a window of its own into its rows, as vlk2png folds them.
      for (const render::ViewPiece& piece : render::PiecesOfView(m_rect, height, &*m_time)) {
        // One grid is pushed per turn, so the count so far is the index of this piece. Pieces and
        // segments must therefore be in the same order.
        const std::uint32_t rows = m_time->segments[m_segmentGrids.size()].rows;
        render::ViewGrid grid;
        // FoldExact gives an error code, so a true value means that reading failed and the cache
        // fills in. For a large view the first test already leads to the cache without reading the
        // file.
        if (!exact || render::FoldExact(m_doc.Index(), m_doc.Scale(), piece.rect, width, rows, withMean, grid)) {
          grid = m_doc.Cache().Draw(piece.rect, width, rows, withMean);
        }
        m_segmentGrids.push_back(std::move(grid));
      }
      m_grid = render::JoinSegmentGrids(m_rect, *m_time, m_segmentGrids);
      // The grids could not be joined. Clearing m_time sends the view through the plain layout
      // below instead of leaving it blank.
      if (m_grid.rows == 0) {
        m_time.reset();
        m_segmentGrids.clear();
      } else if (exact) {
        // Past the last segment: nothing is left to ask the worker for.
        m_nextSegment = m_segmentGrids.size();
      } else if (m_rect != Whole() || m_doc.Cache().Complete()) {
        RequestNextSegment();
      } else {
        // The full view waits until the cache is complete, and OnWorkerNews makes the request
        // then. A request still running for an earlier view is of no more use.
        m_doc.Worker().CancelExact();
      }
    }
    if (!m_time) {
      if (exact) {
        if (render::FoldExact(m_doc.Index(), m_doc.Scale(), m_rect, width, height, withMean, m_grid)) {
          m_grid = m_doc.Cache().Draw(m_rect, width, height, withMean);
        }
      } else {
        m_grid = m_doc.Cache().Draw(m_rect, width, height, withMean);
        // A part is read exactly at once, the whole once the pass has read it (it then draws as vlk2png
        // draws it); until then the cache shows it, and a whole still growing is not read twice.
        if (m_rect != Whole() || m_doc.Cache().Complete()) {
          m_doc.Worker().RequestExact(m_rect, width, height, withMean);
          m_refining = true;
        } else {
          m_doc.Worker().CancelExact();
        }
      }
    }
  }
  Repaint();
}

// Gives the layout by time, or nothing when the view should be drawn by sweep number: no break
// among its sweeps, segments not read as far as its end, unreadable times, or too few sweeps or
// rows. Refold must have set m_frameLayout before. It also stores the segments used, which
// OnWorkerNews compares with newer ones.
std::optional<render::TimeLayout> CWaterfallView::LayOutTime() {
  m_segments = m_doc.Segments();
  const std::uint64_t first = m_rect.firstSweep, count = m_rect.sweeps;
  if (!m_segments || count < 2 || m_frameLayout.plotHeight < 2 || m_segments->Sweeps() < first + count) {
    return std::nullopt;
  }
  SweepTime firstTime, lastTime;
  // The last sweep is first + count - 1; the check for at least two sweeps above keeps this from
  // wrapping at zero. A true value is a read error.
  if (m_doc.Index().ReadTime(first, firstTime) || m_doc.Index().ReadTime(first + count - 1, lastTime)) {
    return std::nullopt;
  }
  const render::WindowSegments window =
      render::SegmentsInWindow(*m_segments, first, count, SweepTimeUs(firstTime), SweepTimeUs(lastTime));
  if (window.breaks.empty()) return std::nullopt;
  render::TimeLayout layout = render::LayoutTime(window, static_cast<int>(m_frameLayout.plotHeight), true);
  // A layout with fewer than two segments has no band to show, so it gains nothing over plain
  // rows.
  if (layout.segments.size() < 2) return std::nullopt;
  return layout;
}

// Refreshes a view by time while the worker is busy. Segments before m_nextSegment already hold
// exact cells and are kept; the rest are drawn again from the cache, which may have read more by
// now.
void CWaterfallView::DrawSegmentsFromCache() {
  const std::vector<render::ViewPiece> pieces = render::PiecesOfView(m_rect, m_frameLayout.plotHeight, &*m_time);
  for (std::size_t i = m_nextSegment; i < m_segmentGrids.size(); ++i) {
    m_segmentGrids[i] = m_doc.Cache().Draw(pieces[i].rect, m_frameLayout.plotWidth, m_time->segments[i].rows,
                                           m_reduction == Reduction::Mean);
  }
  render::ViewGrid joined = render::JoinSegmentGrids(m_rect, *m_time, m_segmentGrids);
  // If joining gives no rows, the picture shown so far stays.
  if (joined.rows > 0) m_grid = std::move(joined);
}

// Asks for a single segment; OnWorkerNews asks for the next once this one has arrived. It needs
// m_time set and m_nextSegment within the pieces, and it checks neither.
void CWaterfallView::RequestNextSegment() {
  const std::vector<render::ViewPiece> pieces = render::PiecesOfView(m_rect, m_frameLayout.plotHeight, &*m_time);
  m_doc.Worker().RequestExact(pieces[m_nextSegment].rect, m_frameLayout.plotWidth, m_time->segments[m_nextSegment].rows,
                              m_reduction == Reduction::Mean);
  m_refining = true;
}

// Handles news in three steps: new segments may call for another layout, an exact grid may have
// arrived for the view, and otherwise the cache may have more to show. A layout change ends the
// call, as Refold starts the whole view over.
void CWaterfallView::OnWorkerNews() {
  if (!m_doc.IsOpen()) return;
  // The segments read on: the view is laid out anew where they put a break among its sweeps, or
  // may move one it shows; a view without one stays as it is drawn.
  if (std::shared_ptr<const TimeSegments> segments = m_doc.Segments(); segments != m_segments) {
    const std::uint64_t first = m_rect.firstSweep, end = first + m_rect.sweeps;
    // The view holds a break when its first and last sweep lie in different segments. That can be
    // told only once the segments reach the end of the view.
    const bool breaks = segments && m_rect.sweeps > 0 && segments->Sweeps() >= end &&
                        segments->SegmentOf(first) != segments->SegmentOf(end - 1);
    // The bands on show are out of date if the number of breaks or the gap threshold differs, even
    // though the view still contains a break.
    const bool moved = m_time && (!segments || !m_segments || segments->Breaks().size() != m_segments->Breaks().size() ||
                                  segments->GapThresholdUs() != m_segments->GapThresholdUs());
    if (breaks != m_time.has_value() || moved) {
      Refold();
      return;
    }
    // The layout still holds, so the newer segments are just remembered; otherwise the next news
    // would compare them again.
    m_segments = std::move(segments);
  }
  if (std::optional<render::ViewGrid> exact = m_doc.Worker().TakeExact()) {
    // A grid has no more columns than bins: 300 bins on a plot 800 pixels wide give 300 columns.
    // Counting pixels alone would reject such a grid below.
    const std::uint32_t columns = std::min(m_rect.bins, m_frameLayout.plotWidth);
    if (m_time && m_nextSegment < m_segmentGrids.size()) {
      const render::ViewRect piece =
          render::PiecesOfView(m_rect, m_frameLayout.plotHeight, &*m_time)[m_nextSegment].rect;
      // The user may have moved or resized the view since the request, so the rectangle, rows and
      // columns must match what is wanted now. A grid that does not match is dropped.
      if (exact->rect == piece && exact->rows == m_time->segments[m_nextSegment].rows && exact->columns == columns) {
        // With three segments, the first result raises m_nextSegment from 0 to 1 and asks for
        // segment 1. The result for segment 2 makes it 3, which ends the requests and joins the
        // grids. Until then the exact cells are kept here without a repaint.
        m_segmentGrids[m_nextSegment++] = std::move(*exact);
        if (m_nextSegment < m_segmentGrids.size()) {
          RequestNextSegment();
          return;
        }
        render::ViewGrid joined = render::JoinSegmentGrids(m_rect, *m_time, m_segmentGrids);
        if (joined.rows > 0) {
          m_grid = std::move(joined);
          m_refining = false;
          Repaint();
          return;
        }
      }
    } else if (!m_time && exact->rect == m_rect &&
               exact->rows == std::min<std::uint64_t>(m_rect.sweeps, m_frameLayout.plotHeight) &&
               exact->columns == columns) {
      m_grid = std::move(*exact);
      m_refining = false;
      Repaint();
      return;
    }
  }
  if (!m_grid.exact) {
    // Makes up for the request that Refold held back while the full view was still being read. The
    // test of m_refining keeps later news from asking again while the worker is on it.
    const bool startExact = !m_refining && m_rect == Whole() && m_doc.Cache().Complete();
    if (m_time) {
      DrawSegmentsFromCache();
      if (startExact) RequestNextSegment();
    } else {
      m_grid = m_doc.Cache().Draw(m_rect, m_frameLayout.plotWidth, m_frameLayout.plotHeight,
                                  m_reduction == Reduction::Mean);
      if (startExact) {
        m_doc.Worker().RequestExact(m_rect, m_frameLayout.plotWidth, m_frameLayout.plotHeight,
                                    m_reduction == Reduction::Mean);
        m_refining = true;
      }
    }
    Repaint();
  } else {
    // Exact cells gain nothing from the cache, but the progress and error texts may have changed.
    UpdateStatus();
  }
}

// Makes m_image from the present grid without folding. The order matters: the layout is fitted to
// the grid, the pieces follow from that layout, the picture comes next, and side plots and markers
// are drawn on top of it.
void CWaterfallView::Repaint() {
  const render::TimeLayout* time = m_time ? &*m_time : nullptr;
  // The fitted layout can differ from m_frameLayout. Mouse positions are matched against m_layout,
  // as it describes the picture on the screen, while new folds start from m_frameLayout.
  m_layout = render::FitLayoutToGrid(m_frameLayout, m_grid, time);
  m_pieces = render::PiecesOfView(m_grid.rect, m_layout.plotHeight, time);
  render::ViewLabels labels;
  if (m_doc.IsOpen()) {
    labels = {m_doc.GetTitle(), m_doc.Header(), m_doc.Sweeps(), m_reduction};
    // m_range records the levels in use, chosen or derived, so that a drag on the bar can start
    // from them.
    m_range = m_manualRange ? *m_manualRange : render::DefaultViewRange(m_grid, m_doc.Scale(), m_reduction);
    std::vector<std::int64_t> times;
    std::int64_t last = 0;
    const std::error_code ec = time != nullptr
                                   ? render::TimeRowTimes(m_doc.Index(), m_grid.rect, *time, times, last)
                                   : render::PixelRowTimes(m_doc.Index(), m_grid.rect, m_grid.rows, times, last);
    // Times that could not be read in full are discarded, and the picture is drawn without them.
    if (ec) times.clear();
    m_image = render::DrawView(m_layout, m_grid, m_doc.Scale(), m_range, m_colormap, labels, times, last, time);
  } else {
    m_image = render::IndexedImage(m_layout.width, m_layout.height, render::kPaper);
    m_image.palette = render::MakePalette(m_colormap);
  }
  DrawSidePlots();
  // Markers are drawn just when the image has the width of the layout, as their positions are
  // worked out from it.
  if (m_doc.IsOpen() && !m_markers.empty() && m_image.width == m_layout.width) {
    render::DrawMarkers(m_image, m_layout, m_grid.rect, m_markers, m_markerRows, time);
  }
  // OnDraw passes the palette on with the pixels, so it has to be converted again whenever the
  // image changes.
  m_palette.resize(m_image.palette.size());
  for (std::size_t i = 0; i < m_palette.size(); ++i) {
    m_palette[i] = RGB(m_image.palette[i].r, m_image.palette[i].g, m_image.palette[i].b);
  }
  UpdateStatus();
  Invalidate();
}

// The side plots take part in laying out the window, so the plot may change its size and the cells
// must be folded for it.
void CWaterfallView::SetSidePlots(bool show) {
  m_sidePlots = show;
  Refold();
}

// Draws into m_image itself. OnMouseMove calls it alone, without a new picture below, so each
// drawing goes over the one before.
void CWaterfallView::DrawSidePlots() {
  if (!m_sidePlots || !m_doc.IsOpen() || m_image.width != m_layout.width) return;
  render::DrawSidePlots(m_image, m_layout, m_grid, m_doc.Scale(), m_reduction, m_range, m_cursorRow, m_cursorColumn);
}

void CWaterfallView::AddMarkerAtCursor() {
  if (!m_doc.IsOpen() || !m_cursorPoint || m_rect.sweeps == 0 || m_rect.bins == 0 ||
      !m_layout.InPlot(m_cursorPoint->x, m_cursorPoint->y)) {
    return;
  }
  // The same point as both corners gives the items under one pixel. If several sweeps or bins
  // share it, the marker goes to the first of them.
  const render::ViewRect cell = PlotItems(*m_cursorPoint, *m_cursorPoint);
  if (cell.sweeps == 0) return;  // a band: no sweep to mark
  if (!render::AddMarker(m_markers, {cell.firstSweep, cell.firstBin})) {
    if (CFrameWnd* frame = GetParentFrame()) {
      frame->SetPaneText(0, AfxFormatString(vlk::resources::LoadString(IDS_VIEW_MARKERS_FULL),
                                            {std::to_string(render::kMaxMarkers)}));
    }
    return;
  }
  UpdateMarkers();
}

// Works in the coordinates of the piece nearest to the cursor: with a piece starting at row 200, a
// cursor at row 230 of the plot is at row 30 of the piece. A cursor over a band can thus still
// reach a marker close to its edge.
void CWaterfallView::DeleteMarkerAtCursor() {
  if (!m_cursorPoint) return;
  if (m_pieces.empty()) return;
  const int y = m_cursorPoint->y - m_layout.plotTop;
  const render::ViewPiece& piece = render::NearestPiece(m_pieces, y);
  const std::optional<std::size_t> near =
      render::MarkerNear(m_markers, piece.rect, m_layout.plotWidth, piece.height, m_cursorPoint->x - m_layout.plotLeft,
                         y - piece.top, kMarkerReach);
  if (!near) return;
  m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(*near));
  UpdateMarkers();
}

void CWaterfallView::ClearMarkers() {
  m_markers.clear();
  UpdateMarkers();
}

// Rebuilds the table rows that go with m_markers and repaints. Call it after a change to
// m_markers, because Repaint hands both lists to the drawing. A read error is shown in the status
// bar and the repaint goes ahead.
void CWaterfallView::UpdateMarkers() {
  if (m_doc.IsOpen()) {
    if (const std::error_code ec = render::MarkerTable(m_doc.Index(), m_markers, m_markerRows)) {
      if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetPaneText(0, AfxFormatString(vlk::resources::LoadString(IDS_VIEW_READ_FAILED), {ec.message()}));
      }
    }
  } else {
    m_markerRows.clear();
  }
  Repaint();
}

// Fills pane 1 with the state of the reading and pane 2 with the selection or the extent of the
// view. Pane 0 belongs to the readout and to messages and is left alone here.
void CWaterfallView::UpdateStatus() {
  CFrameWnd* frame = GetParentFrame();
  if (frame == nullptr) return;
  using vlk::resources::LoadString;
  if (!m_doc.IsOpen()) {
    frame->SetPaneText(1, "");
    frame->SetPaneText(2, CString(LoadString(IDS_VIEW_NO_FILE)));
    return;
  }
  CString state;
  const render::PeakCache& cache = m_doc.Cache();
  // The exact count is held to the total so that the share below cannot pass 100 percent.
  const std::uint64_t total = cache.Sweeps(), exact = std::min(cache.ExactSweeps(), total);
  if (m_grid.preview) state = CString(LoadString(IDS_VIEW_PREVIEW));
  if (exact < total) {
    // Reached only with exact below total, so total is not zero. The cast cuts instead of
    // rounding: 999 of 1000 shows 99, not 100, while sweeps are still to be read.
    const auto percent = static_cast<int>(100.0 * static_cast<double>(exact) / static_cast<double>(total));
    if (!state.empty()) state += "  ";
    state += AfxFormatString(LoadString(IDS_VIEW_READING), {std::to_string(percent)});
  }
  if (m_refining) state += (state.empty() ? "" : "  ") + CString(LoadString(IDS_VIEW_REFINING));
  if (m_followEnd) state += (state.empty() ? "" : "  ") + CString(LoadString(IDS_VIEW_FOLLOWING));
  if (const std::error_code ec = m_doc.Worker().Error()) {
    state += (state.empty() ? "" : "  ") + AfxFormatString(LoadString(IDS_VIEW_READ_FAILED), {ec.message()});
  }
  frame->SetPaneText(1, state);
  if (m_selection) {
    frame->SetPaneText(2, SelectionText());
    return;
  }
  frame->SetPaneText(2, AfxFormatString(LoadString(IDS_VIEW_EXTENT),
                                        {GroupedNumber(m_rect.sweeps), GroupedNumber(m_rect.bins), GroupedNumber(m_doc.Sweeps()),
                                         GroupedNumber(m_doc.Header().binCount)}));
}

// Describes the picture on view for use outside the window. The range stays empty while the levels
// are automatic, which leaves the choice of levels to the receiver.
render::RenderOptions CWaterfallView::PictureOptions() const {
  render::RenderOptions options;
  options.width = std::max<std::uint32_t>(m_frameLayout.plotWidth, 1);
  options.height = std::max<std::uint32_t>(m_frameLayout.plotHeight, 1);
  options.reduction = m_reduction;
  options.colormap = m_colormap;
  options.range = m_manualRange;
  return options;
}

// Keeps the rule that a stored selection has at least one sweep and one bin; an empty rectangle,
// such as a drag inside a band, clears it. SelectionText relies on this when it subtracts one to
// get the last item.
void CWaterfallView::Select(const std::optional<render::ViewRect>& rect) {
  m_selection = rect && rect->sweeps > 0 && rect->bins > 0 ? rect : std::nullopt;
  UpdateStatus();
  Invalidate();
}

// Gives the sweeps and bins between two points of the window, whose corners may come in either
// order. A result with zero sweeps means that no sweep is shown there, and callers test for it.
render::ViewRect CWaterfallView::PlotItems(CPoint a, CPoint b) const {
  const int x0 = a.x - m_layout.plotLeft, x1 = b.x - m_layout.plotLeft;
  if (!m_time || m_pieces.empty()) {
    return render::ItemsOfPixels(m_rect, m_layout.plotWidth, m_layout.plotHeight, x0, a.y - m_layout.plotTop, x1,
                                 b.y - m_layout.plotTop);
  }
  // Rows by time: from the first sweep at or below the upper corner to the last at or above the lower one;
  // the pixels of a band show none.
  const int last = static_cast<int>(m_layout.plotHeight) - 1;
  const int top = std::clamp(std::min(a.y, b.y) - m_layout.plotTop, 0, last);
  const int bottom = std::clamp(std::max(a.y, b.y) - m_layout.plotTop, 0, last);
  const render::ViewPiece* upper = nullptr;
  const render::ViewPiece* lower = nullptr;
  for (const render::ViewPiece& p : m_pieces) {
    // Take pieces at rows 0 to 99 and 120 to 199. A drag from row 50 to 150 finds the first as
    // upper and the second as lower. A drag from 105 to 110 finds the second as upper and the
    // first as lower, which the test below turns into an empty result.
    if (upper == nullptr && p.top + static_cast<int>(p.height) > top) upper = &p;
    if (p.top <= bottom) lower = &p;
  }
  if (upper == nullptr || lower == nullptr || upper > lower) return {m_rect.firstSweep, 0, m_rect.firstBin, 0};
  // A corner in a band moves to the nearest row inside the drag: with upper starting at row 120, a
  // top of 110 becomes its row 0. The lower corner moves up to the last row of its piece in the
  // same way.
  const int yUpper = std::max(top, upper->top) - upper->top;
  const int yLower = std::min(bottom, lower->top + static_cast<int>(lower->height) - 1) - lower->top;
  const render::ViewRect from = render::ItemsOfPixels(upper->rect, m_layout.plotWidth, upper->height, x0, yUpper, x1, yUpper);
  const render::ViewRect to = render::ItemsOfPixels(lower->rect, m_layout.plotWidth, lower->height, x0, yLower, x1, yLower);
  // The counts are unsigned, so an end at or before the start must be caught before the
  // subtraction below could wrap.
  if (to.firstSweep + to.sweeps <= from.firstSweep) return {m_rect.firstSweep, 0, m_rect.firstBin, 0};
  return {from.firstSweep, to.firstSweep + to.sweeps - from.firstSweep, from.firstBin, from.bins};
}

// The selection comes first; without one it is the single sweep under the cursor, across the bins
// on view. Nothing is returned if the cursor is outside the plot.
std::optional<render::ViewRect> CWaterfallView::CopyRect() const {
  if (m_selection) return m_selection;
  if (!m_cursorPoint || !m_doc.IsOpen() || m_rect.sweeps == 0 || !m_layout.InPlot(m_cursorPoint->x, m_cursorPoint->y)) {
    return std::nullopt;
  }
  // The view may have moved under a cursor that stayed: the sweep it is over now (none over a band).
  const render::ViewRect under = PlotItems(*m_cursorPoint, *m_cursorPoint);
  if (under.sweeps == 0) return std::nullopt;
  return render::ViewRect{under.firstSweep, 1, m_rect.firstBin, m_rect.bins};
}

CString CWaterfallView::SelectionText() {
  if (!m_selection || !m_doc.IsOpen()) return {};
  const render::ViewRect& s = *m_selection;
  const RecordingHeader& header = m_doc.Header();
  SweepTime first, last;
  CString from, to;
  // Both times must be read, otherwise both stay empty and the text shows the frequencies and
  // counts alone.
  if (!m_doc.Index().ReadTime(s.firstSweep, first) && !m_doc.Index().ReadTime(s.firstSweep + s.sweeps - 1, last)) {
    from = UtcText(SweepTimeUs(first));
    to = UtcText(SweepTimeUs(last));
  }
  return AfxFormatString(vlk::resources::LoadString(IDS_VIEW_SELECTION),
                         {std::to_string(header.ColumnFrequency(s.firstBin)),
                          std::to_string(header.ColumnFrequency(s.firstBin + s.bins - 1)), from, to, GroupedNumber(s.bins),
                          GroupedNumber(s.sweeps)});
}

// Describes the first cell under the pixel with its recorded value, and adds the maximum and mean
// when the pixel covers more than one cell. Outside the plot, over a band or on a read error the
// text is empty.
CString CWaterfallView::ReadoutAt(CPoint point) {
  if (!m_doc.IsOpen() || !m_layout.InPlot(point.x, point.y) || m_grid.rows == 0 || m_grid.columns == 0) return {};
  const auto px = static_cast<std::uint32_t>(point.x - m_layout.plotLeft);
  const auto py = static_cast<std::uint32_t>(point.y - m_layout.plotTop);
  // A band's pixels show no sweep.
  const render::ViewPiece* piece = render::PieceAtPixel(m_pieces, static_cast<int>(py));
  if (piece == nullptr) return {};
  // The pixel is taken relative to its piece, whose rows share out just the sweeps of that
  // segment.
  const render::ItemSpan sweeps = render::ItemsOfPixel(piece->rect.firstSweep, piece->rect.sweeps,
                                                       py - static_cast<std::uint32_t>(piece->top), piece->height);
  const render::ItemSpan bins = render::ItemsOfPixel(m_grid.rect.firstBin, m_grid.rect.bins, px, m_layout.plotWidth);
  render::CellReadout cell;
  if (render::ReadCell(m_doc.Index(), sweeps.first, static_cast<std::uint32_t>(bins.first), cell)) return {};
  CString text = cell.time + "  #" + std::to_string(cell.sweep) + "   " + std::to_string(cell.frequencyHz) +
                 " Hz  #" + std::to_string(cell.bin) + "   " + cell.amplitude;
  // A pixel over 12 sweeps and 4 bins covers 48 cells, and the text then ends with their summary.
  const std::uint64_t many = (sweeps.end - sweeps.first) * (bins.end - bins.first);
  if (many > 1) {
    std::uint32_t row = render::CellOfPixel(py, m_layout.plotHeight, m_grid.rows);
    std::uint32_t column = render::CellOfPixel(px, m_layout.plotWidth, m_grid.columns);
    // The pixel's own cells, read when they are few; else its cell of the picture.
    render::ViewGrid pixel;
    const render::ViewRect cells{sweeps.first, sweeps.end - sweeps.first, static_cast<std::uint32_t>(bins.first),
                                 static_cast<std::uint32_t>(bins.end - bins.first)};
    const render::ViewGrid* grid = &m_grid;
    // This runs on mouse moves, so the amount read is limited. With records of 64 KiB the limit of
    // 4 MiB allows 64 sweeps; beyond that, or if the read fails, the cell of the picture is used.
    if (cells.sweeps * m_doc.Index().RecordSize() <= kReadoutBytes &&
        !render::FoldExact(m_doc.Index(), m_doc.Scale(), cells, 1, 1, true, pixel)) {
      grid = &pixel;
      row = column = 0;
    }
    text += "   (" + std::to_string(cells.sweeps) + " x " + std::to_string(cells.bins) +
            ": max " + Amplitude(grid->Value(m_doc.Scale(), Reduction::Max, row, column));
    // The grid read for the pixel is asked for its mean, but the grid of the picture may have been
    // folded without one.
    if (grid->HasMean()) {
      char mean[32];
      std::snprintf(mean, sizeof mean, "%.2f", grid->Value(m_doc.Scale(), Reduction::Mean, row, column));
      text += ", mean " + std::string(mean);
    }
    text += ")";
  }
  return text;
}

// The half pixel takes the middle of the pixel: 200 pixels into a plot of 800 gives 200.5 / 800,
// about 0.25. Points beside the plot are held to its edges.
double CWaterfallView::FractionAcross(CPoint point) const {
  return std::clamp((point.x - m_layout.plotLeft + 0.5) / m_layout.plotWidth, 0.0, 1.0);
}

// Gives the place of a point as a share of the view's sweeps, which OnMouseWheel uses as the fixed
// point of its zoom.
double CWaterfallView::FractionDown(CPoint point) const {
  const double down = std::clamp((point.y - m_layout.plotTop + 0.5) / m_layout.plotHeight, 0.0, 1.0);
  if (!m_time || m_pieces.empty() || m_rect.sweeps == 0) return down;
  // Rows by time: the share of the view's sweeps before the one at the point.
  const int y = std::clamp(point.y - m_layout.plotTop, 0, static_cast<int>(m_layout.plotHeight) - 1);
  const render::ViewPiece& piece = render::NearestPiece(m_pieces, y);
  const int inside = std::clamp(y - piece.top, 0, static_cast<int>(piece.height) - 1);
  // Rows by time do not hold equal numbers of sweeps. Say 900 sweeps fill rows 0 to 99 and 100
  // sweeps rows 120 to 199 of 200: row 160 is row 40 of the second piece, so 900 + 40.5 / 80 * 100
  // is about 951 sweeps, a share of 0.95. The height alone would give 0.80.
  const double sweep = static_cast<double>(piece.rect.firstSweep - m_rect.firstSweep) +
                       (inside + 0.5) / piece.height * static_cast<double>(piece.rect.sweeps);
  return std::clamp(sweep / static_cast<double>(m_rect.sweeps), 0.0, 1.0);
}

// Copies the finished image and draws the selection and drag rectangles over it on the screen.
// They are not part of m_image, so a drag needs Invalidate but no Repaint.
void CWaterfallView::OnDraw(CDC* pDC) {
  const CRect client = GetClientRect();
  if (m_image.width == 0) {
    pDC->FillSolidRect(client, RGB(255, 255, 255));
    return;
  }
  pDC->SetDIBitsToDevice(0, 0, static_cast<int>(m_image.width), static_cast<int>(m_image.height),
                         m_image.pixels.data(), m_palette.data(), static_cast<int>(m_palette.size()));
  // Beyond the picture while a resize is on its way.
  if (client.right > static_cast<int>(m_image.width)) {
    pDC->FillSolidRect({static_cast<int>(m_image.width), 0, client.right, client.bottom}, RGB(255, 255, 255));
  }
  if (client.bottom > static_cast<int>(m_image.height)) {
    pDC->FillSolidRect({0, static_cast<int>(m_image.height), client.right, client.bottom}, RGB(255, 255, 255));
  }
  // The selection as whole pixels of its sweeps and bins; while dragged, as the items under the rectangle.
  std::optional<render::ViewRect> selection = m_selection;
  if (m_drag == Drag::Select) selection = PlotItems(m_dragStart, m_dragNow);
  if (selection) {
    // Rows by time: from its top in the first segment it reaches to its bottom in the last.
    render::PixelBox box;
    // The boxes come out relative to their piece, so the piece's top is added before they are
    // merged. The merged box runs across the bands between the segments.
    for (const render::ViewPiece& piece : m_pieces) {
      render::PixelBox part = render::PixelsOfItems(piece.rect, m_layout.plotWidth, piece.height, *selection);
      if (part.IsEmpty()) continue;
      part.top += piece.top;
      part.bottom += piece.top;
      box = box.IsEmpty() ? part
                          : render::PixelBox{std::min(box.left, part.left), std::min(box.top, part.top),
                                             std::max(box.right, part.right), std::max(box.bottom, part.bottom)};
    }
    if (!box.IsEmpty()) {
      pDC->DrawFocusRect({m_layout.plotLeft + box.left, m_layout.plotTop + box.top, m_layout.plotLeft + box.right,
                          m_layout.plotTop + box.bottom});
    }
  }
  if (m_drag == Drag::Zoom) {
    // One is added because the right and bottom edges of a rectangle are exclusive; the pixel
    // under the pointer is thus inside.
    pDC->DrawFocusRect({std::min(m_dragStart.x, m_dragNow.x), std::min(m_dragStart.y, m_dragNow.y),
                        std::max(m_dragStart.x, m_dragNow.x) + 1, std::max(m_dragStart.y, m_dragNow.y) + 1});
  }
}

void CWaterfallView::OnSize(int cx, int cy) {
  (void)cx, (void)cy;
  Refold();
}

// Moves whatever is being dragged, then updates the readout and the side plots. The readout comes
// after the drag so that it describes the view as moved.
void CWaterfallView::OnMouseMove(unsigned flags, CPoint point) {
  (void)flags;
  switch (m_drag) {
    case Drag::Zoom:
    case Drag::Select: {
      const int right = m_layout.plotLeft + static_cast<int>(m_layout.plotWidth) - 1;
      const int bottom = m_layout.plotTop + static_cast<int>(m_layout.plotHeight) - 1;
      // The pointer is captured and may leave the plot; held to its edges, the drag still covers
      // valid pixels.
      m_dragNow = {std::clamp(point.x, m_layout.plotLeft, right), std::clamp(point.y, m_layout.plotTop, bottom)};
      Invalidate();
      break;
    }
    case Drag::Pan: {
      const double dx = point.x - m_dragStart.x, dy = point.y - m_dragStart.y;
      // The shift is measured from the start of the drag and applied to the rectangle of that
      // moment, so rounding does not add up over many moves. Dragging 50 pixels down on a plot 500
      // high with 10000 sweeps gives -1000: the picture follows the hand and earlier sweeps
      // appear.
      const auto sweeps = static_cast<std::int64_t>(std::llround(-dy * static_cast<double>(m_dragRect.sweeps) / m_layout.plotHeight));
      const auto bins = static_cast<std::int64_t>(std::llround(-dx * static_cast<double>(m_dragRect.bins) / m_layout.plotWidth));
      const render::ViewRect rect =
          render::RectOf(render::PanSpan(render::TimeSpan(m_dragRect), sweeps, m_doc.Sweeps()),
                         render::PanSpan(render::FrequencySpan(m_dragRect), bins, m_doc.Header().binCount));
      if (rect != m_rect) {
        // Set without Navigate, which would put a step into the history for each move; OnRButtonUp
        // adds a single one.
        m_rect = rect;
        Refold();
      }
      break;
    }
    case Drag::BarLow:
    case Drag::BarHigh: {
      const double value = render::BarValue(m_layout, m_dragRange, point.y);
      render::AmplitudeRange range = m_dragRange;
      if (m_drag == Drag::BarHigh) {
        // The ends stay at least 0.1 apart, so the range cannot become empty or turn over. With
        // low at -100, pulling high down to -120 leaves it at -99.9.
        range.high = std::max(value, range.low + 0.1);
      } else {
        range.low = std::min(value, range.high - 0.1);
      }
      m_manualRange = range;
      Repaint();
      break;
    }
    case Drag::None:
      break;
  }
  if (CFrameWnd* frame = GetParentFrame()) frame->SetPaneText(0, ReadoutAt(point));
  m_cursorPoint = point;
  // The side plots follow the cell under the cursor.
  std::uint32_t row = UINT32_MAX, column = UINT32_MAX;
  if (m_layout.InPlot(point.x, point.y) && m_grid.rows > 0 && m_grid.columns > 0) {
    row = render::CellOfPixel(static_cast<std::uint32_t>(point.y - m_layout.plotTop), m_layout.plotHeight, m_grid.rows);
    column = render::CellOfPixel(static_cast<std::uint32_t>(point.x - m_layout.plotLeft), m_layout.plotWidth,
                                 m_grid.columns);
  }
  // Outside the plot the row is UINT32_MAX and the side plots keep the last cell. Inside it they
  // are drawn again only when the pointer reaches another cell.
  if (m_sidePlots && (row != m_cursorRow || column != m_cursorColumn) && row != UINT32_MAX) {
    m_cursorRow = row;
    m_cursorColumn = column;
    DrawSidePlots();
    Invalidate();
  }
}

// Without a cursor point the marker commands do nothing, and CopyRect gives just the selection.
void CWaterfallView::OnMouseLeave() {
  m_cursorPoint.reset();
  if (CFrameWnd* frame = GetParentFrame()) frame->SetPaneText(0, "");
}

// Starts a drag according to where the press falls: in the plot a zoom, or a selection with Shift,
// and on the bar a change of levels. The capture keeps the moves and the release coming when the
// pointer leaves the window.
void CWaterfallView::OnLButtonDown(unsigned flags, CPoint point) {
  if (!m_doc.IsOpen() || m_grid.rows == 0) return;
  if (m_layout.InPlot(point.x, point.y)) {
    m_drag = (flags & MK_SHIFT) ? Drag::Select : Drag::Zoom;
    m_dragStart = m_dragNow = point;
  } else if (m_layout.InBar(point.x, point.y)) {
    // The nearer end of the bar moves.
    m_drag = point.y < m_layout.plotTop + static_cast<int>(m_layout.plotHeight) / 2 ? Drag::BarHigh : Drag::BarLow;
    // Starts from the levels in use, so the end that is not dragged keeps its value even if the
    // levels were automatic.
    m_dragRange = m_range;
  } else {
    return;
  }
  SetCapture();
}

void CWaterfallView::OnLButtonUp(unsigned flags, CPoint point) {
  (void)flags, (void)point;
  const Drag drag = m_drag;
  // A pan belongs to the right button and goes on until OnRButtonUp.
  if (drag == Drag::None || drag == Drag::Pan) return;
  // Cleared before the view is redrawn, since OnDraw shows the drag rectangle for as long as
  // m_drag is set.
  m_drag = Drag::None;
  ReleaseCapture();
  if (drag == Drag::Select) {
    Select(PlotItems(m_dragStart, m_dragNow));
    return;
  }
  // A drag on the bar has already set its levels in OnMouseMove, so nothing is left to do for it.
  if (drag != Drag::Zoom) return;
  Invalidate();
  // A short drag in either direction counts as a click and leaves the view alone. The Invalidate
  // above still removes its rectangle.
  if (std::abs(m_dragNow.x - m_dragStart.x) < kDragThreshold || std::abs(m_dragNow.y - m_dragStart.y) < kDragThreshold) {
    return;
  }
  const render::ViewRect items = PlotItems(m_dragStart, m_dragNow);
  if (items.sweeps == 0) return;
  // No fewer than a few sweeps and bins, centred on the rectangle.
  const render::ViewSpan time = render::ZoomSpan(render::TimeSpan(items), 1.0, 0.5, m_doc.Sweeps());
  const render::ViewSpan frequency = render::ZoomSpan(render::FrequencySpan(items), 1.0, 0.5, m_doc.Header().binCount);
  Navigate(render::RectOf(time, frequency));
}

// A second drag is refused while one is running, as they share m_dragStart and m_drag. The
// rectangle is kept both as the base of the pan and as the step for Back.
void CWaterfallView::OnRButtonDown(unsigned flags, CPoint point) {
  (void)flags;
  if (!m_doc.IsOpen() || m_drag != Drag::None) return;
  m_drag = Drag::Pan;
  m_dragStart = point;
  m_dragRect = m_rect;
  SetCapture();
}

void CWaterfallView::OnRButtonUp(unsigned flags, CPoint point) {
  (void)flags, (void)point;
  if (m_drag != Drag::Pan) return;
  m_drag = Drag::None;
  ReleaseCapture();
  // One step back returns to where the drag began.
  if (m_rect != m_dragRect) m_history.push_back(m_dragRect);
}

void CWaterfallView::OnMouseWheel(unsigned flags, int delta, CPoint point) {
  if (!m_doc.IsOpen() || m_drag != Drag::None) return;
  // One notch is WHEEL_DELTA, 120. A notch in gives 0.8, a notch out 1 / 0.8 = 1.25, and two
  // notches in 0.64; wheels that send parts of a notch zoom by a matching part.
  const double factor = std::pow(kWheelStep, static_cast<double>(delta) / WHEEL_DELTA);
  if (flags & MK_CONTROL) {
    // Control zooms the frequencies and leaves the time span as it is; without it the reverse
    // holds. The item under the pointer is the fixed point, unlike Zoom, which keeps the middle.
    Navigate(render::RectOf(render::TimeSpan(m_rect),
                            render::ZoomSpan(render::FrequencySpan(m_rect), factor, FractionAcross(point),
                                             m_doc.Header().binCount)));
  } else {
    Navigate(render::RectOf(render::ZoomSpan(render::TimeSpan(m_rect), factor, FractionDown(point), m_doc.Sweeps()),
                            render::FrequencySpan(m_rect)));
  }
  // The pointer has not moved, but another cell may now lie under it.
  if (CFrameWnd* frame = GetParentFrame()) frame->SetPaneText(0, ReadoutAt(point));
}

// Keys move the view without changing its size. Each press that moves it is a step for Back.
void CWaterfallView::OnKeyDown(unsigned key, unsigned flags) {
  if (!m_doc.IsOpen()) return;
  // A quarter of the view per press; Shift: one sweep or bin.
  const auto step = [&](std::uint64_t count) -> std::int64_t {
    // A view of 1000 sweeps moves by 250. One of 3 would move by 3 / 4 = 0, so the step is at
    // least 1.
    return (flags & MK_SHIFT) ? 1 : static_cast<std::int64_t>(std::max<std::uint64_t>(count / 4, 1));
  };
  std::int64_t sweeps = 0, bins = 0;
  switch (key) {
    case VK_UP: sweeps = -step(m_rect.sweeps); break;
    case VK_DOWN: sweeps = step(m_rect.sweeps); break;
    case VK_LEFT: bins = -step(m_rect.bins); break;
    case VK_RIGHT: bins = step(m_rect.bins); break;
    // The page keys move by a full view, with or without Shift.
    case VK_PRIOR: sweeps = -static_cast<std::int64_t>(m_rect.sweeps); break;
    case VK_NEXT: sweeps = static_cast<std::int64_t>(m_rect.sweeps); break;
    default: return;
  }
  // The shift may point beyond the recording; PanSpan is given the totals to hold the view within
  // them.
  Navigate(render::RectOf(render::PanSpan(render::TimeSpan(m_rect), sweeps, m_doc.Sweeps()),
                          render::PanSpan(render::FrequencySpan(m_rect), bins, m_doc.Header().binCount)));
}

}  // namespace vlk::ui
