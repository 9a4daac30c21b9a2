#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tools/vlkgen/generator.h"

namespace {

TEST(Vlkgen, WritesWhatTheLibraryGenerates) {
  vlk::test::TempDir dir;
  vlk::gen::GeneratorOptions options;
  options.bins = 33;
  options.sweeps = 70;
  options.seed = 7;
  options.cut = 5;
  options.ampOffset = -90000;
  options.ampStep = 250;
  options.versionField = 4;
  const auto bytes = vlk::gen::GenerateRecording(options);
  const std::string expected(bytes.begin(), bytes.end());
  const std::vector<std::string> common = {"--bins", "33", "--sweeps", "70", "--seed", "7", "--cut", "5",
                                           "--amp-offset", "-90000", "--amp-step", "250", "--version-field", "4"};
  auto args = common;
  args.push_back("-");
  const auto piped = vlk::test::Run(VLKGEN_PATH, args, dir.Path());
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
  vlk::test::WriteFile(dir / "old.vlk", std::string(100000, 'x'));  // replaced, not overwritten in place
  args.back() = "old.vlk";
  EXPECT_EQ(vlk::test::Run(VLKGEN_PATH, args, dir.Path()).status, 0);
  EXPECT_EQ(vlk::test::ReadFile(dir / "old.vlk"), expected);

  const auto bad = vlk::test::Run(VLKGEN_PATH, {"--bins", "70000", "x.vlk"}, dir.Path());
  EXPECT_NE(bad.status, 0);
  EXPECT_FALSE(vlk::test::Exists(dir / "x.vlk"));
  if (const auto fullDisk = vlk::test::FullDiskFile()) {
    const auto full = vlk::test::Run(VLKGEN_PATH, {*fullDisk}, dir.Path());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "vlkgen: " + *fullDisk + ": No space left on device\n");
  }
}

}  // namespace
