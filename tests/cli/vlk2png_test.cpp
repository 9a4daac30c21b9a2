// vlk2png as a user runs it: the real binary, its arguments, files, streams and exit status.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/vlk2png.h"
#include "conversion/recording_format.h"
#include "render/palette.h"
#include "render/time_layout.h"
#include "platform/file.h"
#include "tests/support/process.h"
#include "tests/support/decoded_png.h"
#include "tools/vlkgen/generator.h"

namespace {

using vlk::gen::GeneratorOptions;
using vlk::test::DecodePng;
using vlk::test::Exists;
using vlk::test::Outcome;
using vlk::test::ReadFile;
using vlk::test::TempDir;
using vlk::test::WriteFile;

const std::string kVlk2png = VLK2PNG_PATH;

GeneratorOptions Options(std::uint32_t bins, std::uint64_t sweeps) {
  return vlk::test::GeneratorOptionsFor(bins, sweeps);
}

class Vlk2png : public ::testing::Test {
 protected:
  Outcome Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return vlk::test::Run(kVlk2png, args, dir.Path(), input);
  }
  std::string Recording(const std::string& name, const GeneratorOptions& options) {
    const auto bytes = vlk::gen::GenerateRecording(options);
    const std::string text(bytes.begin(), bytes.end());
    WriteFile(dir / name, text);
    return text;
  }
  // The names in the folder, so a test sees that nothing was left behind.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir;
};

TEST_F(Vlk2png, OptionsAndExitStatuses) {
  Recording("good.vlk", Options(40, 30));
  Recording("other.vlk", Options(40, 30));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // expected within standard output
    std::string err;  // expected within standard error
  } cases[] = {
      {{}, 2, "", "INPUT is required"},
      {{"--help"}, 0, "Usage: vlk2png", ""},
      {{"-h"}, 0, "--colormap", ""},
      {{"--version"}, 0, "vlk2png 1.0.0.1\n", ""},
      {{"--bogus", "good.vlk"}, 2, "", "--bogus"},
      {{"--size", "0x10", "good.vlk"}, 2, "", "vlk2png: --size 0x10: give WIDTHxHEIGHT, each 1 to 8192"},
      {{"--size", "10x0", "good.vlk"}, 2, "", "--size 10x0: give WIDTHxHEIGHT"},
      {{"--size", "8193x10", "good.vlk"}, 2, "", "--size 8193x10: give WIDTHxHEIGHT"},
      {{"--size", "99999999999999999999x1", "good.vlk"}, 2, "", "give WIDTHxHEIGHT"},
      {{"--size", "1200", "good.vlk"}, 2, "", "--size 1200: give WIDTHxHEIGHT"},
      {{"--size", "-5x5", "good.vlk"}, 2, "", "--size"},
      {{"--size", "12x8x", "good.vlk"}, 2, "", "give WIDTHxHEIGHT"},
      {{"--range", "5:5", "good.vlk"}, 2, "", "--range 5:5: give LOW:HIGH"},
      {{"--range", "a:b", "good.vlk"}, 2, "", "--range a:b: give LOW:HIGH"},
      {{"--range", "-80", "good.vlk"}, 2, "", "--range"},
      {{"--range=-1e308:1e308", "good.vlk"}, 2, "", "--range -1e308:1e308: give LOW:HIGH"},
      {{"--reduce", "median", "good.vlk"}, 2, "", "--reduce"},
      {{"--colormap", "jet", "good.vlk"}, 2, "", "--colormap"},
      {{"good.vlk", "other.vlk", "-o", "x.png"}, 2, "", "-o/--output takes a single INPUT"},
      {{"good.vlk", "./good.dat"}, 2, "", "good.vlk and ./good.dat would both write ./good.png"},
      {{"-"}, 2, "", "give -o PATH"},
      {{"--fmin", "2.4x", "good.vlk"}, 2, "", "vlk2png: --fmin 2.4x: give a frequency in hertz"},
      {{"--fmin", "2.5G", "--fmax", "2.4G", "good.vlk"}, 2, "", "--fmin 2.5G is above --fmax 2.4G"},
      {{"--from", "yesterday", "good.vlk"}, 2, "", "--from yesterday: give a UTC time"},
      {{"--from", "1262304002", "--to", "2010-01-01T00:00:01Z", "good.vlk"}, 2, "", "the window keeps nothing"},
      {{"--every", "2", "good.vlk"}, 2, "", "--every"},
      {{"good.vlk", "--no-labels", "--fmin", "2400.5M", "--fmax", "2401.4M", "--from", "1262304001", "--to",
        "2010-01-01 00:00:02.5"},
       0, "", "good.vlk -> good.png: 10 bins x 15 sweeps, plot 10x15"},
      {{"missing.vlk"}, 1, "", "vlk2png: missing.vlk: No such file or directory\n"},
      {{"-q", "good.vlk", "--size=300x200", "--range=-110:-40", "--reduce", "mean", "--colormap", "inferno"}, 0, "", ""},
      {{"-q", "--range", "-110:-40", "good.vlk"}, 0, "", ""},
      {{"good.vlk", "--no-labels"}, 0, "", "good.vlk -> good.png: 40 bins x 30 sweeps, plot 40x30, image 40x30"},
      {{"good.vlk", "--no-labels", "--size", "300x200"}, 0, "", "plot 280x180, image 280x180"},
      {{"good.vlk", "--colormap", "gray"}, 0, "", "good.vlk -> good.png: 40 bins x 30 sweeps, plot 1200x780, image "},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "] ";
    SCOPED_TRACE(shown);
    std::filesystem::remove(dir / "good.png");
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    if (!c.args.empty() && c.args[0] == "-q") {
      EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(Exists(dir / "good.png"), c.status == 0 && c.args.size() > 1);
  }
}

// A window of a file draws what the file cut to it draws, pixel for pixel.
TEST_F(Vlk2png, AWindowIsTheRecordingCutToIt) {
  const std::string whole = Recording("run.vlk", Options(40, 300));
  const vlk::RecordingHeader header = vlk::DecodeHeader(
      std::span<const unsigned char, vlk::kHeaderSize>(reinterpret_cast<const unsigned char*>(whole.data()), vlk::kHeaderSize));
  // Bins 5 .. 14 of sweeps 10 .. 249 (one every 0.1 s from 1262304000).
  vlk::RecordingHeader cutHeader = header;
  cutHeader.binCount = 10;
  cutHeader.frequencyOffsetKHz = static_cast<std::uint32_t>(header.ColumnFrequency(5) / 1000);
  std::string cut(vlk::kHeaderSize, '\0');
  vlk::EncodeHeader(cutHeader, std::span<unsigned char, vlk::kHeaderSize>(reinterpret_cast<unsigned char*>(cut.data()), vlk::kHeaderSize));
  for (std::size_t s = 10; s < 250; ++s) {
    const std::size_t record = vlk::kHeaderSize + s * header.RecordSize();
    cut += whole.substr(record, vlk::kTimeStampSize) + whole.substr(record + vlk::kTimeStampSize + 5, 10);
  }
  WriteFile(dir / "run.vlk", whole);
  std::filesystem::create_directory(dir / "cut");
  WriteFile(dir / "cut/run.vlk", cut);  // the same name in the title
  for (const std::string size : {"300x200", "40x100"}) {
    SCOPED_TRACE(size);
    const Outcome windowed = Run({"run.vlk", "-o", "w.png", "--size", size, "--fmin", "2400.45M", "--fmax", "2401.4M",
                                  "--from", "2010-01-01T00:00:01", "--to", "1262304025"});
    ASSERT_EQ(windowed.status, 0) << windowed.err;
    EXPECT_NE(windowed.err.find("10 bins x 240 sweeps"), std::string::npos) << windowed.err;
    ASSERT_EQ(Run({"cut/run.vlk", "-o", "c.png", "--size", size}).status, 0);
    const std::string a = ReadFile(dir / "w.png"), b = ReadFile(dir / "c.png");
    const auto pa = DecodePng(a.data(), a.size()), pb = DecodePng(b.data(), b.size());
    ASSERT_GT(pa.width, 0u);
    EXPECT_EQ(pa.width, pb.width);
    EXPECT_EQ(pa.height, pb.height);
    EXPECT_TRUE(pa.pixels == pb.pixels);
  }
}

TEST_F(Vlk2png, EachImageBesideItsRecording) {
  Recording("a.vlk", Options(64, 20));
  Recording("b.dat", Options(3000, 50));
  const Outcome o = Run({"-q", "--no-labels", "a.vlk", "b.dat"});
  EXPECT_EQ(o.status, 0) << o.err;
  const auto a = DecodePng(ReadFile(dir / "a.png"));
  EXPECT_EQ(a.width, 64u);  // fewer bins and sweeps than the plot area: one pixel each
  EXPECT_EQ(a.height, 20u);
  const auto b = DecodePng(ReadFile(dir / "b.png"));
  EXPECT_EQ(b.width, 1200u);
  EXPECT_EQ(b.height, 50u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.png", "a.vlk", "b.dat", "b.png"}));
}

TEST_F(Vlk2png, StandardInputAndOutput) {
  const std::string bytes = Recording("in.vlk", Options(100, 150));
  ASSERT_EQ(Run({"-q", "--no-labels", "in.vlk", "-o", "file.png"}).status, 0);
  const std::string fromFile = ReadFile(dir / "file.png");
  ASSERT_FALSE(DecodePng(fromFile).pixels.empty());
  // Standard input is read in one pass without knowing its length: the same image.
  const Outcome piped = Run({"-q", "--no-labels", "-", "-o", "piped.png"}, bytes);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ReadFile(dir / "piped.png"), fromFile);
  const Outcome out = Run({"-q", "--no-labels", "in.vlk", "-o", "-"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, fromFile);
  const Outcome both = Run({"-", "-o", "-"}, bytes);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_GT(DecodePng(both.out).width, 100u + 100u);  // the plot area and its labels
  EXPECT_NE(both.err.find("- -> -: 100 bins x 150 sweeps"), std::string::npos) << both.err;
}

// A recording whose bins keep their amplitudes from sweep to sweep, the last
// sweep cut to three of its eight bins: every pixel's mean is its bins' own,
// however the sweeps are folded, so a pipe's picture is exactly the file's.
std::string SteadyCutRecording(std::uint32_t sweeps) {
  vlk::RecordingHeader h = vlk::gen::WorkedHeader();
  h.binCount = 8;
  vlk::gen::RecordingBuilder builder(h);
  for (std::uint32_t s = 0; s < sweeps; ++s) builder.Sweep(1262304000 + s, 0, {10, 200, 60, 250, 120, 30, 180, 90});
  const auto& bytes = builder.Cut(5).Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Standard input is folded without its length; the bins a cut last sweep
// lacks count no sweep there, as in a file, not a sweep of no power.
TEST_F(Vlk2png, APipesPictureIsTheFiles) {
  const struct {
    const char* reduction;
    std::uint32_t sweeps;
    const char* size;
  } cases[] = {
      {"mean", 41, "8x10"},   // the last row: a bucket of four whole sweeps and the cut one
      {"mean", 41, "4x10"},   // a column of two bins, one of them cut
      {"mean", 1001, "8x7"},  // buckets of many sweeps
      {"max", 41, "4x10"},
      {"min", 41, "4x10"},    // the cut sweep's missing bins leave the floor to the others
      {"min", 1001, "8x7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reduction) + " " + std::to_string(c.sweeps) + " sweeps " + c.size);
    const std::string bytes = SteadyCutRecording(c.sweeps);
    WriteFile(dir / "cut.vlk", bytes);
    const std::vector<std::string> options{"-q", "--no-labels", "--range", "-110:-84", "--reduce", c.reduction,
                                           "--size", c.size};
    auto args = options;
    args.insert(args.end(), {"cut.vlk", "-o", "file.png"});
    ASSERT_EQ(Run(args).status, 0);
    args = options;
    args.insert(args.end(), {"-", "-o", "pipe.png"});
    const Outcome piped = Run(args, bytes);
    ASSERT_EQ(piped.status, 0) << piped.err;
    const auto file = DecodePng(ReadFile(dir / "file.png")), pipe = DecodePng(ReadFile(dir / "pipe.png"));
    ASSERT_FALSE(file.pixels.empty());
    ASSERT_EQ(pipe.width, file.width);
    ASSERT_EQ(pipe.height, file.height);
    std::size_t differ = 0;
    for (std::uint32_t y = 0; y < file.height; ++y) {
      for (std::uint32_t x = 0; x < file.width; ++x) differ += !(pipe.At(x, y) == file.At(x, y));
    }
    EXPECT_EQ(differ, 0u);
  }
}

// Two recordings an hour apart joined into one file, as a user joins them: the
// picture of the file shows the hour as a band of the no-data colour across
// the plot between the two, where rows by index drew them as adjacent rows.
TEST_F(Vlk2png, TwoRecordingsJoinedShowTheHourBetween) {
  GeneratorOptions first = Options(256, 1000), second = Options(256, 1000);
  first.seed = 3;
  second.seed = 4;
  second.startTime = 1262307600;
  const auto a = vlk::gen::GenerateRecording(first), b = vlk::gen::GenerateRecording(second);
  std::string joined(a.begin(), a.end());
  joined.append(b.begin() + vlk::kHeaderSize, b.end());
  WriteFile(dir / "gap.vlk", joined);
  const Outcome o = Run({"-q", "--no-labels", "--size", "256x800", "gap.vlk", "-o", "gap.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  const auto png = DecodePng(ReadFile(dir / "gap.png"));
  ASSERT_EQ(png.width, 256u);
  ASSERT_EQ(png.height, 800u);
  const vlk::render::Rgb empty = vlk::render::MakePalette(vlk::render::Colormap::Viridis)[vlk::render::kNoData];
  std::vector<std::uint32_t> band;
  for (std::uint32_t y = 0; y < png.height; ++y) {
    bool all = true;
    for (std::uint32_t x = 0; x < png.width && all; ++x) all = png.At(x, y) == empty;
    if (all) band.push_back(y);
  }
  ASSERT_EQ(band.size(), static_cast<std::size_t>(vlk::render::kBreakBand));
  EXPECT_EQ(band.back() - band.front() + 1, band.size());
  // Equal durations either side: the band in the middle.
  EXPECT_NEAR(static_cast<double>(band.front()), (800.0 - vlk::render::kBreakBand) / 2, 1.0);
  ASSERT_EQ(Run({"-q", "gap.vlk", "-o", "labelled.png"}).status, 0);
}

// A recording cut by another program while it is drawn: the picture is that
// of what remained (no rows in the no-data colour for sweeps that are gone),
// and a warning says so, as vlk2csv's does, also when quiet. Run in this
// process, so that the file is cut right after its size was taken.
TEST_F(Vlk2png, ARecordingThatShrinksWhileItIsDrawnIsSaidAndDrawnAsWhatRemains) {
  const std::string bytes = Recording("in.vlk", Options(200, 4000));
  const std::size_t remains = 34 + 1000 * (8 + 200);
  struct CutOnFirstRead final : vlk::platform::IoFaultHook {
    std::string path;
    std::size_t size = 0;
    bool done = false;
    std::optional<vlk::platform::IoFault> Before(vlk::platform::IoCall call, std::size_t) override {
      if (call == vlk::platform::IoCall::Read && !done) {
        done = true;
        EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
      }
      return std::nullopt;
    }
  } cut;
  cut.path = dir / "in.vlk";
  cut.size = remains;
  std::vector<std::string> args{"vlk2png", "-q", dir / "in.vlk", "-o", dir / "in.png"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  vlk::platform::IoFaultHook* previous = vlk::platform::SetIoFaultHook(&cut);
  ::testing::internal::CaptureStderr();
  const int status = vlk::cli::png::Main(static_cast<int>(args.size()), argv.data());
  const std::string err = ::testing::internal::GetCapturedStderr();
  vlk::platform::SetIoFaultHook(previous);
  EXPECT_TRUE(cut.done);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(err, "注意: " + dir / "in.vlk" + " は読み込み中に短くなりました(" + std::to_string(bytes.size()) +
                     "バイト中" + std::to_string(remains) + "バイトを変換)。\r\n");
  // The picture of the recording that size from the start, by the program itself.
  TempDir other;
  WriteFile(other / "in.vlk", bytes.substr(0, remains));
  ASSERT_EQ(vlk::test::Run(kVlk2png, {"-q", "in.vlk"}, other.Path()).status, 0);
  EXPECT_TRUE(ReadFile(dir / "in.png") == ReadFile(other / "in.png")) << "not the picture of what remained";
}

// A recording that is no version 3, or shorter than its header, is refused and
// no image is written or touched.
TEST_F(Vlk2png, RefusedRecordingLeavesTheExistingImageAlone) {
  GeneratorOptions wrong = Options(4, 3);
  wrong.versionField = 2;
  Recording("wrong.vlk", wrong);
  WriteFile(dir / "short.vlk", std::string("\0\0\0\3\0\1", 6));
  WriteFile(dir / "wrong.png", "old image");
  struct Case {
    std::string input, output, reason;
  } cases[] = {
      {"wrong.vlk", "wrong.png", "vlk2png: wrong.vlk: The file version is 2, not 3\n"},
      {"short.vlk", "short.png", "vlk2png: short.vlk: The file ends inside the header, after 6 of 34 bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome o = Run({c.input});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.reason);
  }
  EXPECT_EQ(ReadFile(dir / "wrong.png"), "old image");
  EXPECT_EQ(Files(), (std::vector<std::string>{"short.vlk", "wrong.png", "wrong.vlk"}));
}

TEST_F(Vlk2png, OutputsThatCannotBeWritten) {
  Recording("in.vlk", Options(30, 20));
  Recording("rec.png", Options(30, 20));
  const std::string recording = ReadFile(dir / "rec.png");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"in.vlk", "-o", "missing/x.png"}, "vlk2png: missing: No such file or directory\n"},
      {{"in.vlk", "-o", "in.vlk/x.png"}, "vlk2png: in.vlk: Not a directory\n"},
      {{"in.vlk", "-o", "."}, "vlk2png: .: Is a directory\n"},
      {{"in.vlk", "-o", "/dev/full"}, "vlk2png: /dev/full: No space left on device\n"},
      {{"rec.png"}, "vlk2png: rec.png: The output is the same file as the input\n"},
      {{"in.vlk", "-o", "rec.png"}, "vlk2png: rec.png: The file is a VLK recording, which a CSV never replaces\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, c.err);
  }
  EXPECT_EQ(ReadFile(dir / "rec.png"), recording);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.vlk", "rec.png"}));
}

TEST_F(Vlk2png, AFailedInputDoesNotStopTheOthers) {
  Recording("a.vlk", Options(8, 5));
  Recording("c.vlk", Options(9, 6));
  const Outcome o = Run({"-q", "a.vlk", "b.vlk", "c.vlk"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "vlk2png: b.vlk: No such file or directory\n");
  EXPECT_TRUE(Exists(dir / "a.png"));
  EXPECT_TRUE(Exists(dir / "c.png"));
  EXPECT_FALSE(Exists(dir / "b.png"));
}

// An existing image is replaced whole; through a link, the file it names is.
TEST_F(Vlk2png, ReplacesAnImageAndKeepsALinkToIt) {
  Recording("in.vlk", Options(30, 20));
  WriteFile(dir / "target.png", "old image");
  ::chmod((dir / "target.png").c_str(), 0640);
  ASSERT_EQ(::symlink("target.png", (dir / "link.png").c_str()), 0);
  const Outcome o = Run({"-q", "--no-labels", "in.vlk", "-o", "link.png"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
  EXPECT_EQ(DecodePng(ReadFile(dir / "target.png")).width, 30u);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "target.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.vlk", "link.png", "target.png"}));
}

// A PNG is no text for a terminal, whatever standard output is called.
TEST_F(Vlk2png, RefusesATerminalForStandardOutputByAnyName) {
  Recording("in.vlk", Options(8, 5));
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pty here";
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
    SCOPED_TRACE(name);
    const pid_t pid = vlk::test::Spawn(kVlk2png, {"-q", "in.vlk", "-o", name}, dir.Path(), -1, slave, slave);
    EXPECT_EQ(vlk::test::Wait(pid), 2);
  }
  ::close(slave);
  const std::string screen = vlk::test::ReadAll(master);
  ::close(master);
  EXPECT_EQ(screen.find("PNG\r\n"), std::string::npos) << "no image reached the terminal";
  EXPECT_NE(screen.find("standard output is a terminal, not a place for a PNG"), std::string::npos) << screen;
  EXPECT_EQ(Files(), std::vector<std::string>{"in.vlk"});
}

}  // namespace
