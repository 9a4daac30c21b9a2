// Drawing: points, rectangles and the device context a view paints through.
#pragma once

#include <cstdint>

#include "ui/framework/afx.h"

namespace vlk::ui {

// A colour as 0x00BBGGRR.
using COLORREF = std::uint32_t;

// The colour of red, green and blue levels 0..255.
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) noexcept {
  return static_cast<COLORREF>((r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16));
}

// A point in pixels of a window's client area.
struct CPoint {
  int x = 0;  // from the left
  int y = 0;  // from the top
  // Equal when both coordinates are.
  friend bool operator==(const CPoint&, const CPoint&) = default;
};

// A rectangle [left, right) x [top, bottom) in pixels.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  // Pixels across.
  int Width() const noexcept { return right - left; }
  // Pixels down.
  int Height() const noexcept { return bottom - top; }
};

class DeviceContext;

// A device context: what a view paints with while it paints.
class CDC {
 public:
  // Draws an image of 8-bit palette indices (width x height, rows top first) with its
  // colours at (x, y), one pixel per index, as SetDIBitsToDevice does for an 8-bit DIB.
  void SetDIBitsToDevice(int x, int y, int width, int height, const std::uint8_t* indices,
                         const COLORREF* palette, int paletteSize);
  // Fills a rectangle with one colour.
  void FillSolidRect(const CRect& rect, COLORREF colour);
  // Draws the dotted frame of a rectangle being chosen (a rubber band).
  void DrawFocusRect(const CRect& rect);

  DeviceContext* m_pImpl = nullptr;  // the back end's painter while the paint lasts
};

}  // namespace vlk::ui
