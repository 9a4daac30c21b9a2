// The viewer's view: the picture of the part of the recording in view, the
// navigation (wheel, drags, keys, history), the levels on the colour bar and
// the readout of the cell under the cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/indexed_image.h"
#include "render/markers.h"
#include "render/palette.h"
#include "render/view_image.h"
#include "render/view_model.h"
#include "render/waterfall.h"
#include "ui/framework/frame_wnd.h"
#include "ui/recording_doc.h"

namespace vlk::ui {

// Views whose sweeps take at most this many bytes are read exactly at once (some 25 ms
// from the page cache); larger ones are drawn at once from the peak cache and read
// exactly by the worker.
inline constexpr std::uint64_t kExactViewBytes = 24u << 20;

// The custom-drawn waterfall of a CRecordingDoc.
class CWaterfallView : public CView {
 public:
  explicit CWaterfallView(CRecordingDoc& doc) : m_doc(doc) {}

  // A recording was opened (or closed): the whole of it, the default levels.
  void OnNewDocument();
  // The worker has news: the pass went on, or an exact fold is ready.
  void OnWorkerNews();
  // The recording grew from `before` sweeps.
  void OnGrown(std::uint64_t before);

  // Shows the whole recording (Home).
  void ShowWhole();
  // Zooms time in (factor below 1) or out around the middle of the view.
  void Zoom(double factor);
  // Returns to the previous view (Backspace).
  void Back();
  // Follows the end of a growing recording (End), or stops.
  void SetFollowEnd(bool follow);
  bool IsFollowingEnd() const noexcept { return m_followEnd; }
  // Levels from the cells shown again.
  void AutoLevels();
  // Fixes the levels at range, as a drag on the colour bar does.
  void SetLevels(const render::AmplitudeRange& range);
  // Shows the spectrum of the row and the history of the column under the cursor beside the plot (S), or not.
  void SetSidePlots(bool show);
  bool HasSidePlots() const noexcept { return m_sidePlots; }
  // The colour table and the reduction.
  void SetColormap(render::Colormap colormap);
  void SetReduction(Reduction reduction);
  Reduction GetReduction() const noexcept { return m_reduction; }

  // What is in view, and how it is drawn.
  const render::ViewRect& ViewRect() const noexcept { return m_rect; }
  const render::ViewLayout& Layout() const noexcept { return m_layout; }
  const render::ViewGrid& Grid() const noexcept { return m_grid; }
  const render::AmplitudeRange& Range() const noexcept { return m_range; }
  const render::IndexedImage& Image() const noexcept { return m_image; }
  // The rows by time of the view where its sweeps have breaks; none where they are drawn by index.
  const std::optional<render::TimeLayout>& TimeRows() const noexcept { return m_time; }
  // True while the picture comes from sampled sweeps.
  bool IsPreview() const noexcept { return m_grid.preview; }
  // True while the worker reads the view exactly.
  bool IsRefining() const noexcept { return m_refining; }
  // The readout of the cell at a point of the view; empty off the plot.
  CString ReadoutAt(CPoint point);

  // The picture of the view as vlk2png draws it with the same window and --size (the plot
  // area of the window), in the same colours; the colour range when it was set by hand.
  render::RenderOptions PictureOptions() const;
  // The colour table.
  render::Colormap GetColormap() const noexcept { return m_colormap; }

  // The selection: whole sweeps and bins (Shift+drag), or none.
  const std::optional<render::ViewRect>& Selection() const noexcept { return m_selection; }
  // Selects rect (of the recording), or clears the selection.
  void Select(const std::optional<render::ViewRect>& rect);
  // Selects what the view shows (Ctrl+A).
  void SelectView() { Select(m_rect); }
  // The sweeps and bins the plot shows between two points of the view (corners included).
  render::ViewRect PlotItems(CPoint a, CPoint b) const;
  // What Ctrl+C copies: the selection, or else the sweep under the cursor across the view; empty without either.
  std::optional<render::ViewRect> CopyRect() const;
  // The status bar's text of the selection: its band in Hz, its UTC times, its bins x sweeps.
  CString SelectionText();

  // The markers, in the order they were put, and their table (drawn on the plot while there are any).
  const std::vector<render::Marker>& Markers() const noexcept { return m_markers; }
  const std::vector<render::MarkerRow>& MarkerRows() const noexcept { return m_markerRows; }
  // Marks the cell under the cursor (M); past render::kMaxMarkers the status bar says so.
  void AddMarkerAtCursor();
  // Removes the marker within a few pixels of the cursor (Delete).
  void DeleteMarkerAtCursor();
  // Removes every marker.
  void ClearMarkers();

 protected:
  void OnDraw(CDC* pDC) override;
  void OnSize(int cx, int cy) override;
  void OnMouseMove(unsigned flags, CPoint point) override;
  void OnMouseLeave() override;
  void OnLButtonDown(unsigned flags, CPoint point) override;
  void OnLButtonUp(unsigned flags, CPoint point) override;
  void OnRButtonDown(unsigned flags, CPoint point) override;
  void OnRButtonUp(unsigned flags, CPoint point) override;
  void OnMouseWheel(unsigned flags, int delta, CPoint point) override;
  void OnKeyDown(unsigned key, unsigned flags) override;

 private:
  enum class Drag { None, Zoom, Select, Pan, BarLow, BarHigh };

  // The rectangle of the whole recording.
  render::ViewRect Whole() const;
  // Moves to rect, remembering the view before for Back.
  void Navigate(const render::ViewRect& rect);
  // Folds the view anew (exactly, or from the cache and asks the worker), then repaints.
  void Refold();
  // The rows by time of the view in the frame's plot, from the recording's segments; none without a break.
  std::optional<render::TimeLayout> LayOutTime();
  // The view's segments from the cache where the worker did not read them exactly yet, joined.
  void DrawSegmentsFromCache();
  // Asks the worker for the next segment of the view to read exactly.
  void RequestNextSegment();
  // Draws the picture from the folded cells (no reading but the row times), then asks for a paint.
  void Repaint();
  // Tells the frame's status bar what is shown.
  void UpdateStatus();
  // Draws the side plots for the cell under the cursor into the picture.
  void DrawSidePlots();
  // Reads the markers' table anew and repaints.
  void UpdateMarkers();
  // Where on the plot a point lies, as fractions 0..1 across and down.
  double FractionAcross(CPoint point) const;
  double FractionDown(CPoint point) const;

  CRecordingDoc& m_doc;
  render::ViewRect m_rect;
  std::vector<render::ViewRect> m_history;
  render::ViewLayout m_frameLayout;  // the layout of the window's size, which the folds fill
  render::ViewLayout m_layout;       // that layout fitted to the folded cells
  render::ViewGrid m_grid;
  std::optional<render::TimeLayout> m_time;       // the rows by time m_grid was folded into, if by time
  std::vector<render::ViewPiece> m_pieces;        // the plot's pixels of the view's sweeps, through m_time
  std::vector<render::ViewGrid> m_segmentGrids;   // by time: each segment's grid, exact up to m_nextSegment
  std::size_t m_nextSegment = 0;
  std::shared_ptr<const TimeSegments> m_segments;  // the recording's segments m_time was laid out from
  bool m_refining = false;
  render::IndexedImage m_image;
  std::vector<COLORREF> m_palette;
  Reduction m_reduction = Reduction::Max;
  render::Colormap m_colormap = render::Colormap::Viridis;
  std::optional<render::AmplitudeRange> m_manualRange;
  render::AmplitudeRange m_range;
  bool m_followEnd = false;
  bool m_sidePlots = false;
  std::optional<render::ViewRect> m_selection;
  std::vector<render::Marker> m_markers;
  std::vector<render::MarkerRow> m_markerRows;
  std::optional<CPoint> m_cursorPoint;  // where the cursor is over the plot, if it is
  std::uint32_t m_cursorRow = UINT32_MAX;     // the cell under the cursor (UINT32_MAX: none)
  std::uint32_t m_cursorColumn = UINT32_MAX;
  Drag m_drag = Drag::None;
  CPoint m_dragStart, m_dragNow;
  render::ViewRect m_dragRect;
  render::AmplitudeRange m_dragRange;
};

}  // namespace vlk::ui
