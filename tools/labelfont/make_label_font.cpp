// make_label_font: rasterizes the printable ASCII characters of DejaVu Sans
// (regular and bold) into the glyph tables the waterfall labels are drawn with.
// Usage: make_label_font REGULAR.ttf BOLD.ttf OUTPUT.inc
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kFirst = 32;
constexpr int kLast = 126;
// Coverage is kept in 16 steps: the labels have 16 shades of grey.
constexpr int kShades = 15;

struct FaceSpec {
  const char* name;  // prefix of the generated names
  float pixelHeight; // ascent to descent, in pixels
};

// The fonts' copyright and permission notice, which travels with glyphs drawn from them.
constexpr char kFontNotice[] = R"(Copyright: Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.
Bitstream Vera is a trademark of Bitstream, Inc.
DejaVu changes are in public domain.
License: bitstream-vera
Permission is hereby granted, free of charge, to any person obtaining a copy
of the fonts accompanying this license ("Fonts") and associated
documentation files (the "Font Software"), to reproduce and distribute the
Font Software, including without limitation the rights to use, copy, merge,
publish, distribute, and/or sell copies of the Font Software, and to permit
persons to whom the Font Software is furnished to do so, subject to the
following conditions:

The above copyright and trademark notices and this permission notice shall
be included in all copies of one or more of the Font Software typefaces.

The Font Software may be modified, altered, or added to, and in particular
the designs of glyphs or characters in the Fonts may be modified and
additional glyphs or characters may be added to the Fonts, only if the fonts
are renamed to names not containing either the words "Bitstream" or the word
"Vera".

This License becomes null and void to the extent applicable to Fonts or Font
Software that has been modified and is distributed under the "Bitstream
Vera" names.

The Font Software may be sold as part of a larger software package but no
copy of one or more of the Font Software typefaces may be sold by itself.

THE FONT SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS
OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT,
TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL BITSTREAM OR THE GNOME
FOUNDATION BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, INCLUDING
ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL DAMAGES,
WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF
THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE
FONT SOFTWARE.

Except as contained in this notice, the names of Gnome, the Gnome
Foundation, and Bitstream Inc., shall not be used in advertising or
otherwise to promote the sale, use or other dealings in this Font Software
without prior written authorization from the Gnome Foundation or Bitstream
Inc., respectively. For further information, contact: fonts at gnome dot
org.)";

bool ReadAll(const char* path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !bytes.empty();
}

bool WriteFace(const FaceSpec& spec, const std::vector<unsigned char>& ttf, std::ostringstream& out) {
  stbtt_fontinfo font;
  if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return false;
  const float scale = stbtt_ScaleForPixelHeight(&font, spec.pixelHeight);
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
  const int ascentPx = static_cast<int>(std::lround(static_cast<float>(ascent) * scale));
  const int lineHeight = static_cast<int>(std::lround(static_cast<float>(ascent - descent + lineGap) * scale));

  std::ostringstream glyphs, coverage;
  std::size_t offset = 0;
  for (int c = kFirst; c <= kLast; ++c) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    std::vector<unsigned char> bitmap(static_cast<std::size_t>(w > 0 && h > 0 ? w * h : 0));
    if (!bitmap.empty()) stbtt_MakeCodepointBitmap(&font, bitmap.data(), w, h, w, scale, scale, c);
    glyphs << "    {" << x0 << ", " << y0 << ", " << (bitmap.empty() ? 0 : w) << ", "
           << (bitmap.empty() ? 0 : h) << ", " << std::lround(static_cast<float>(advance) * scale * 64) << ", " << offset
           << "},  // '" << static_cast<char>(c) << "'\n";
    for (int y = 0; !bitmap.empty() && y < h; ++y) {
      coverage << "    \"";
      for (int x = 0; x < w; ++x) {
        const int shade = (bitmap[static_cast<std::size_t>(y * w + x)] * kShades + 127) / 255;
        coverage << "0123456789abcdef"[shade];
      }
      coverage << "\"" << (y == 0 ? std::string("  // '") + static_cast<char>(c) + "'" : "") << "\n";
    }
    offset += bitmap.size();
  }
  out << "// " << spec.name << ": " << spec.pixelHeight << " px from ascent to descent.\n"
      << "inline constexpr LabelFace k" << spec.name << "Face{" << ascentPx << ", " << lineHeight
      << ", k" << spec.name << "Glyphs, k" << spec.name << "Coverage};\n";
  const std::string face = out.str();
  out.str("");
  out << "inline constexpr LabelGlyph k" << spec.name << "Glyphs[" << (kLast - kFirst + 1) << "] = {\n"
      << glyphs.str() << "};\n"
      << "inline constexpr char k" << spec.name << "Coverage[] =\n" << coverage.str() << "    \"\";\n"
      << face;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_label_font REGULAR.ttf BOLD.ttf OUTPUT.inc\n", stderr);
    return 2;
  }
  const FaceSpec specs[] = {{"Regular", 15.0f}, {"Bold", 17.0f}};
  std::ostringstream text;
  std::string line;
  text << "// Generated by tools/labelfont/make_label_font.cpp (target label_font); do not edit.\n"
          "// Glyphs of ASCII 32..126 rasterized from DejaVu Sans and DejaVu Sans Bold, one\n"
          "// hexadecimal digit of coverage (0 to 15) per pixel, rows top to bottom.\n"
          "//\n";
  for (std::istringstream notice(kFontNotice); std::getline(notice, line);) {
    text << (line.empty() ? "//" : "// " + line) << "\n";
  }
  text << "\n";
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<unsigned char> ttf;
    if (!ReadAll(argv[1 + i], ttf)) {
      std::fprintf(stderr, "make_label_font: %s: cannot read the font\n", argv[1 + i]);
      return 1;
    }
    std::ostringstream face;
    if (!WriteFace(specs[i], ttf, face)) {
      std::fprintf(stderr, "make_label_font: %s: not a TrueType font\n", argv[1 + i]);
      return 1;
    }
    text << face.str() << "\n";
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << text.str();
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_label_font: %s: cannot write\n", argv[3]);
    return 1;
  }
  return 0;
}
