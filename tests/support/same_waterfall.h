// One check that two folded grids are the same to the bit, for the tests of
// every pass that must give what another gives.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "render/sweep_grid.h"

namespace vlk::test {

// Expects got to be want: its shape, its rows and their times, and every cell.
inline void ExpectSameWaterfall(const render::Waterfall& got, const render::Waterfall& want) {
  EXPECT_EQ(got.reduction, want.reduction);
  EXPECT_EQ(got.bins, want.bins);
  EXPECT_EQ(got.columns, want.columns);
  EXPECT_EQ(got.columnStart, want.columnStart);
  EXPECT_EQ(got.sweeps, want.sweeps);
  EXPECT_EQ(got.rows, want.rows);
  EXPECT_EQ(got.firstTime, want.firstTime);
  EXPECT_EQ(got.lastTime, want.lastTime);
  EXPECT_EQ(got.rowTimes, want.rowTimes);
  EXPECT_EQ(got.rowPresent, want.rowPresent);
  EXPECT_EQ(got.ranks, want.ranks);
  ASSERT_EQ(got.means.size(), want.means.size());
  if (!want.means.empty()) {
    EXPECT_EQ(std::memcmp(got.means.data(), want.means.data(), want.means.size() * sizeof(float)), 0);
  }
}

}  // namespace vlk::test
