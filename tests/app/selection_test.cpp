// A selection of a recording as window options and as clipboard text.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "app/selection.h"
#include "conversion/memory_stream.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

// The clipboard text holds the cells the CSV writes, a heading of frequencies and spreadsheet times.
TEST(WindowText, TheCellsOfASmallSelection) {
  const std::vector<unsigned char> bytes = test::WorkedRecording();
  MemorySource source(bytes);
  RecordingIndex index(source);
  const struct {
    RecordingWindow window;
    std::string text;
  } cases[] = {
      {{0, 2, 0, 3},
       "Time (UTC)\t2400000000\t2400500000\t2401000000\n"
       "2010-01-01 00:00:00.123456\t-110\t-100\t-84.5\n"
       "2010-01-01 00:00:01.999999\t-109.9000\t-109.8000\t-109.7000\n"},
      {{1, 1, 1, 2}, "Time (UTC)\t2400500000\t2401000000\n2010-01-01 00:00:01.999999\t-109.8000\t-109.7000\n"},
      {{0, 0, 0, 0}, "Time (UTC)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text;
    EXPECT_FALSE(WindowText(index, c.window, text));
    EXPECT_EQ(text, c.text);
  }
  std::string text;
  EXPECT_EQ(WindowText(index, {1, 2, 0, 3}, text), std::errc::invalid_argument);
  EXPECT_EQ(WindowText(index, {0, 1, 2, 2}, text), std::errc::invalid_argument);
}

// A selection of everything is the plain table; an empty or outside one is refused.
TEST(SetWindowArguments, NothingForAllBinsOrAllSweeps) {
  const std::vector<unsigned char> bytes = test::WorkedRecording();
  MemorySource source(bytes);
  RecordingIndex index(source);
  TableArguments args;
  EXPECT_FALSE(SetWindowArguments(index, {0, 2, 0, 3}, args));
  EXPECT_FALSE(args.fmin || args.fmax || args.from || args.to);
  EXPECT_FALSE(SetWindowArguments(index, {0, 2, 1, 1}, args));
  EXPECT_EQ(args.fmin, "2400500000");
  EXPECT_EQ(args.fmax, "2400500000");
  EXPECT_FALSE(args.from || args.to);
  for (const RecordingWindow bad : {RecordingWindow{0, 0, 0, 3}, RecordingWindow{0, 2, 0, 0},
                                    RecordingWindow{1, 2, 0, 3}, RecordingWindow{0, 2, 2, 2}}) {
    EXPECT_EQ(SetWindowArguments(index, bad, args), std::errc::invalid_argument);
  }
}

// The window options shown as text read back as the very table window set directly: the
// text is for a person, never a way between two parts of the program.
TEST(SetWindowArguments, ReadsBackAsTheTableWindow) {
  const std::vector<unsigned char> bytes = test::RecordingBuilder(test::WorkedHeader())
                                               .Sweep(1262304000, 123456, {1, 2, 3})
                                               .Sweep(1262304001, 999999, {1, 2, 3})
                                               .Sweep(1262303999, 0, {1, 2, 3})
                                               .Bytes();
  MemorySource source(bytes);
  RecordingIndex index(source);
  for (const RecordingWindow window : {RecordingWindow{0, 3, 0, 3}, RecordingWindow{0, 3, 1, 2},
                                       RecordingWindow{1, 2, 0, 3}, RecordingWindow{0, 2, 2, 1},
                                       RecordingWindow{2, 1, 0, 1}}) {
    SCOPED_TRACE(std::to_string(window.firstSweep) + "+" + std::to_string(window.sweeps) + " x " +
                 std::to_string(window.firstBin) + "+" + std::to_string(window.bins));
    TableArguments args;
    ASSERT_FALSE(SetWindowArguments(index, window, args));
    const auto parsed = ParseTableArguments(args, false, false);
    ASSERT_TRUE(std::holds_alternative<TableChoice>(parsed));
    const CsvOptions& read = std::get<TableChoice>(parsed).table;
    CsvOptions set;
    ASSERT_FALSE(SetTableWindow(index, window, set));
    EXPECT_EQ(read.minHz, set.minHz);
    EXPECT_EQ(read.maxHz, set.maxHz);
    EXPECT_EQ(read.fromUs, set.fromUs);
    EXPECT_EQ(read.toUs, set.toUs);
  }
}

}  // namespace
}  // namespace vlk
