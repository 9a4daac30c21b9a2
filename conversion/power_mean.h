// The one arithmetic of a mean of linear power, for every table and picture:
// an amplitude (a level in the amplitude unit, dB) stands for the power
// 10^(level / 10); powers are summed relative to a reference level, so that no
// sum overflows or vanishes, and a mean is shown as a level again. Means of
// several groups merge weighted by the sweeps (or bins) each one holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlk {

// The power of a level relative to the power of a reference level: 10^((level - reference) / 10).
inline double RelativePower(double level, double reference) noexcept {
  return std::pow(10.0, (level - reference) / 10.0);
}

// The level of a mean power given relative to the reference: reference + 10 log10(meanPower).
inline double MeanPowerLevel(double reference, double meanPower) noexcept {
  return reference + 10.0 * std::log10(meanPower);
}

// MeanPowerLevel rounded to a picture's float; minus infinity for no power. By log2
// (cheaper than log10, for every cell of a picture): the double may differ in its
// last bit, far below the float it is rounded to.
inline float MeanPowerValue(double reference, double meanPower) noexcept {
  constexpr double kDecibelsPerOctave = 3.0102999566398119521;  // 10 log10(2)
  return meanPower > 0 ? static_cast<float>(reference + kDecibelsPerOctave * std::log2(meanPower))
                       : -std::numeric_limits<float>::infinity();
}

// The mean of two mean powers relative to one reference, weighted by what each holds; 0 without weight.
inline double MergeMeanPower(double a, double weightA, double b, double weightB) noexcept {
  return weightA + weightB > 0 ? (a * weightA + b * weightB) / (weightA + weightB) : 0.0;
}

// The mean of two mean levels, weighted, as a level: MergeMeanPower relative to the higher
// of the two. A level of minus infinity is no power; a mean without weight is left out.
inline float MergeMeanLevels(float a, double weightA, float b, double weightB) noexcept {
  if (weightA <= 0) return b;
  if (weightB <= 0) return a;
  const double top = std::max(a, b);
  if (std::isinf(top) && top < 0) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(
      MeanPowerLevel(top, MergeMeanPower(RelativePower(a, top), weightA, RelativePower(b, top), weightB)));
}

// A sum of powers relative to the highest level added so far, rescaled when a higher one
// comes: for a scale whose span no fixed reference holds in a double.
struct PeakPowerSum {
  double peak = 0;  // the highest level added
  double sum = 0;   // the powers added, relative to peak's

  // Starts the sum with one level.
  void Start(double level) noexcept {
    peak = level;
    sum = 1.0;
  }
  // Adds one level.
  void Add(double level) noexcept {
    if (level <= peak) {
      sum += RelativePower(level, peak);
    } else {
      sum = sum * RelativePower(peak, level) + 1.0;
      peak = level;
    }
  }
};

}  // namespace vlk
