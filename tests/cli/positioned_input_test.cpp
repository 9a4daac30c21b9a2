// Standard input given part way into a file (`(dd …; vlk2csv --info -) < both.vlk`):
// the programs read it from where it stands, and its length is what is left.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/vlkgen/generator.h"

namespace {

using vlk::test::ReadFile;
using vlk::test::TempDir;
using vlk::test::WriteFile;

std::string Generated(std::uint32_t bins, std::uint64_t sweeps, std::uint32_t seed) {
  vlk::gen::GeneratorOptions options;
  options.bins = bins;
  options.sweeps = sweeps;
  options.seed = seed;
  const auto bytes = vlk::gen::GenerateRecording(options);
  return std::string(bytes.begin(), bytes.end());
}

// Runs program with standard input on `input` from byte `skip`, standard output
// into the file "stdout"; returns the status and leaves the outputs in dir.
int RunFrom(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
            const std::string& input, off_t skip) {
  const int in = ::open((dir / input).c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_GE(in, 0);
  EXPECT_GE(out, 0);
  EXPECT_EQ(::lseek(in, skip, SEEK_SET), skip);
  const pid_t pid = vlk::test::Spawn(program, args, dir.Path(), in, out, -1);
  ::close(in);
  ::close(out);
  return vlk::test::Wait(pid);
}

TEST(PositionedStandardInput, ReadFromWhereItStands) {
  TempDir dir;
  const std::string first = Generated(40, 30, 1), second = Generated(64, 201, 2);
  WriteFile(dir / "both.vlk", first + second);
  WriteFile(dir / "second.vlk", second);
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    const char* output;  // the file that must match: "stdout" or the one named by -o
  } cases[] = {
      {"vlk2csv --info", VLK2CSV_PATH, {"--info", "-"}, "stdout"},
      {"vlk2csv --info --json", VLK2CSV_PATH, {"--info", "--json", "-"}, "stdout"},
      {"vlk2csv", VLK2CSV_PATH, {"-q", "-", "-o", "out"}, "out"},
      {"vlk2png", VLK2PNG_PATH, {"-q", "-", "-o", "out"}, "out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(RunFrom(dir, c.program, c.args, "second.vlk", 0), 0);
    const std::string alone = ReadFile(dir / c.output);
    ASSERT_EQ(RunFrom(dir, c.program, c.args, "both.vlk", static_cast<off_t>(first.size())), 0);
    EXPECT_EQ(ReadFile(dir / c.output), alone);
  }
}

}  // namespace
