// Dialog units: the font-relative measure of dialog templates, made into pixels.
#pragma once

namespace vlk::ui {

// a * b / c, rounded half away from zero, in 64-bit arithmetic; -1 when c is 0.
int MulDiv(int a, int b, int c) noexcept;

// The base units of a dialog font and the conversion of dialog units to pixels:
// 4 horizontal units make the average width of the Latin letters, 8 vertical
// units make the height of the font.
class DialogUnits {
 public:
  // Base units given in pixels.
  DialogUnits(int baseX, int baseY) noexcept : m_baseX(baseX), m_baseY(baseY) {}
  // Base units from the advance of "A".."Z" "a".."z" together and the font's
  // height, rounded the way the dialog manager rounds them.
  static DialogUnits FromLetters(int lettersAdvance, int fontHeight) noexcept {
    return DialogUnits((lettersAdvance / 26 + 1) / 2, fontHeight);
  }

  // Average character width in pixels.
  int BaseX() const noexcept { return m_baseX; }
  // Character height in pixels.
  int BaseY() const noexcept { return m_baseY; }
  // A horizontal position or width in pixels.
  int ToPixelsX(int du) const noexcept { return MulDiv(du, m_baseX, 4); }
  // A vertical position or height in pixels.
  int ToPixelsY(int du) const noexcept { return MulDiv(du, m_baseY, 8); }

 private:
  int m_baseX;
  int m_baseY;
};

}  // namespace vlk::ui
