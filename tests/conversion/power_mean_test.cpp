#include "conversion/power_mean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vlk {
namespace {

constexpr float kNone = -std::numeric_limits<float>::infinity();

// The mean of the levels' powers, as a level, computed directly.
double DirectMean(const std::vector<double>& levels) {
  double sum = 0;
  for (const double level : levels) sum += std::pow(10.0, level / 10.0);
  return 10.0 * std::log10(sum / static_cast<double>(levels.size()));
}

TEST(PowerMean, LevelsAndPowersAreOneArithmetic) {
  EXPECT_DOUBLE_EQ(RelativePower(-13.0, -3.0), 0.1);
  EXPECT_DOUBLE_EQ(MeanPowerLevel(-3.0, 0.1), -13.0);
  // The picture's float is the level rounded, whatever the logarithm it is computed by.
  for (const double mean : {1.0, 0.5, 1e-3, 3.7e-12, 1e-300}) {
    EXPECT_EQ(MeanPowerValue(-20.5, mean), static_cast<float>(MeanPowerLevel(-20.5, mean))) << mean;
  }
  EXPECT_EQ(MeanPowerValue(0.0, 0.0), kNone);
}

TEST(PowerMean, MergesWeightedByWhatEachHolds) {
  struct Case {
    const char* name;
    std::vector<double> first, second;
  };
  const std::vector<Case> cases = {
      {"equal halves", {-10, -20}, {-30, -40}},
      {"one against three", {-3}, {-60, -61, -62}},
      {"levels far apart", {-100}, {-400, -401}},
      {"one level", {-7.5}, {-7.5, -7.5, -7.5}},
  };
  for (const Case& c : cases) {
    std::vector<double> all = c.first;
    all.insert(all.end(), c.second.begin(), c.second.end());
    const auto a = static_cast<float>(DirectMean(c.first)), b = static_cast<float>(DirectMean(c.second));
    const auto na = static_cast<double>(c.first.size()), nb = static_cast<double>(c.second.size());
    const float merged = MergeMeanLevels(a, na, b, nb);
    EXPECT_NEAR(merged, DirectMean(all), 1e-4) << c.name;
    // Relative to one reference the same means merge to the same level.
    const double ra = RelativePower(a, 0.0), rb = RelativePower(b, 0.0);
    const double power = MergeMeanPower(ra, na, rb, nb);
    EXPECT_NEAR(MeanPowerLevel(0.0, power), DirectMean(all), 1e-4) << c.name;
  }
}

TEST(PowerMean, AMeanWithoutWeightOrPowerIsLeftOut) {
  EXPECT_EQ(MergeMeanLevels(-5.0f, 0.0, -9.0f, 2.0), -9.0f);
  EXPECT_EQ(MergeMeanLevels(-5.0f, 3.0, -9.0f, 0.0), -5.0f);
  EXPECT_EQ(MergeMeanLevels(kNone, 1.0, kNone, 1.0), kNone);
  // No power beside some power halves it: 3 dB below.
  EXPECT_NEAR(MergeMeanLevels(kNone, 1.0, -20.0f, 1.0), -20.0 - 10.0 * std::log10(2.0), 1e-5);
  EXPECT_EQ(MergeMeanPower(0.5, 0.0, 0.25, 0.0), 0.0);
}

TEST(PowerMean, APeakSumHoldsSpansNoFixedReferenceCan) {
  // Levels thousands of dB apart: relative to the highest, the lowest power underflows a double.
  const std::vector<double> levels = {-5000.0, 2000.0, -4990.0, 1990.0, 2000.0};
  PeakPowerSum sum;
  sum.Start(levels[0]);
  for (std::size_t i = 1; i < levels.size(); ++i) sum.Add(levels[i]);
  EXPECT_EQ(sum.peak, 2000.0);
  const double mean = MeanPowerLevel(sum.peak, sum.sum / static_cast<double>(levels.size()));
  EXPECT_NEAR(mean, 2000.0 + 10.0 * std::log10(2.1 / 5.0), 1e-9);
  // Where a fixed reference holds them, both sums give one level.
  PeakPowerSum near;
  near.Start(-30.0);
  near.Add(-10.0);
  near.Add(-20.0);
  EXPECT_NEAR(MeanPowerLevel(near.peak, near.sum / 3.0), DirectMean({-30.0, -10.0, -20.0}), 1e-12);
}

}  // namespace
}  // namespace vlk
