#include "conversion/amplitude_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vlk {

float AmplitudeValue(std::int32_t thousandths) noexcept {
  return static_cast<float>(static_cast<double>(thousandths) / 1000.0);
}

int AmplitudeDecimals(float x) noexcept {
  // x has at most 24 significant bits and m at most 1000, so x * m is exact in
  // double precision and "whole" is a plain comparison.
  double m = 1.0;
  for (int k = 0; k < 4; ++k, m *= 10.0) {
    const double scaled = static_cast<double>(x) * m;
    if (scaled == std::trunc(scaled)) return k;
  }
  return 4;
}

std::size_t FormatAmplitude(char* out, float x) noexcept {
  if (x == 0.0f) x = 0.0f;  // no sign for zero
  const int k = AmplitudeDecimals(x);
  if (k < 4 || !std::isfinite(x)) {
    // x has exactly k decimals, so nothing is rounded here.
    return static_cast<std::size_t>(
        std::to_chars(out, out + 48, static_cast<double>(x), std::chars_format::fixed, k).ptr - out);
  }
  // Four decimals round half away from zero (printf would round ties to even).
  // Four-decimal values are below 2^20 in size, so |x| * 10^4 is exact and fits.
  const long long q = std::llround(std::fabs(static_cast<double>(x)) * 10000.0);
  char* p = out;
  if (std::signbit(x)) *p++ = '-';
  p = std::to_chars(p, p + 24, q / 10000).ptr;
  *p++ = '.';
  long long fraction = q % 10000;
  for (int i = 3; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
  return static_cast<std::size_t>(p + 4 - out);
}

void FormatAmplitude(std::string& text, float x) {
  char buffer[48];
  text.assign(buffer, FormatAmplitude(buffer, x));
}

AmplitudeTable::AmplitudeTable(std::uint32_t ampOffset, std::uint32_t ampRes) noexcept {
  for (unsigned raw = 0; raw < 256; ++raw) {
    char buffer[48];
    const float x = AmplitudeValue(ScaledAmplitude(ampOffset, ampRes, static_cast<std::uint8_t>(raw)));
    const std::size_t length = FormatAmplitude(buffer, x);
    std::memcpy(m_text[raw].data(), buffer, length);
    m_text[raw][length] = ',';  // the usual separator, so a cell is one copy
    m_length[raw] = static_cast<std::uint8_t>(length);
  }
}

}  // namespace vlk
