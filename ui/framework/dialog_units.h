// Dialog units: the font-relative measure of dialog templates, made into pixels.
#pragma once

class QFont;
class QRect;

namespace vlk::ui {

// a * b / c, rounded half away from zero, in 64-bit arithmetic.
int MulDiv(int a, int b, int c) noexcept;

// The base units of a dialog font and the conversion of dialog units to pixels:
// 4 horizontal units make the average width of the Latin letters, 8 vertical
// units make the height of the font.
class DialogUnits {
 public:
  // Base units measured from a font: the average advance of "A".."Z" "a".."z",
  // rounded to whole pixels, and the font's height (ascent + descent).
  explicit DialogUnits(const QFont& font);
  // Base units given in pixels.
  DialogUnits(int baseX, int baseY) noexcept : m_baseX(baseX), m_baseY(baseY) {}

  // Average character width in pixels.
  int BaseX() const noexcept { return m_baseX; }
  // Character height in pixels.
  int BaseY() const noexcept { return m_baseY; }
  // A horizontal position or width in pixels.
  int ToPixelsX(int du) const noexcept { return MulDiv(du, m_baseX, 4); }
  // A vertical position or height in pixels.
  int ToPixelsY(int du) const noexcept { return MulDiv(du, m_baseY, 8); }
  // A rectangle given by position and size, each converted on its own.
  QRect ToPixels(int x, int y, int cx, int cy) const;

 private:
  int m_baseX;
  int m_baseY;
};

}  // namespace vlk::ui
