// The picture run on real files and the policy's callback form it writes
// through: what is drawn, how a failure or a stop is worded, and that the old
// file stays as it was whenever no new one is whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/messages.h"
#include "app/output_policy.h"
#include "app/picture_run.h"
#include "conversion/conversion_error.h"
#include "conversion/memory_stream.h"
#include "conversion/sweep_reader.h"
#include "platform/file.h"
#include "platform/stop_signal.h"
#include "render/recording_scan.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Generated(std::uint32_t bins, std::uint64_t sweeps, std::uint32_t version = 3) {
  gen::GeneratorOptions options = test::GeneratorOptionsFor(bins, sweeps);
  options.versionField = version;
  const std::vector<unsigned char> bytes = gen::GenerateRecording(options);
  return {bytes.begin(), bytes.end()};
}

// The files in a folder, by name.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The PNG the renderer makes of recording in memory, read by position as a file is.
std::string RenderedInMemory(const std::string& recording, render::RenderOptions options) {
  MemorySource source({reinterpret_cast<const unsigned char*>(recording.data()), recording.size()});
  options.inputSize = recording.size();
  options.positions = &source;
  if (options.span) {
    RecordingIndex index(source);
    const RecordingHeader& header = index.Header().header;
    const RecordingWindow bins = BinsOfBand(header, options.band);
    std::uint64_t sweeps = 0;
    EXPECT_FALSE(render::CountSweepsInSpan(index, *options.span, bins, sweeps));
    options.windowSweeps = sweeps;
  }
  std::vector<unsigned char> png;
  EXPECT_TRUE(render::RenderWaterfall(source, options, png).Succeeded());
  return {png.begin(), png.end()};
}

TEST(RunPicture, DrawsWhatTheRendererDrawsInPlaceOfTheOldPicture) {
  TempDir dir;
  const std::string recording = Generated(300, 3000);
  WriteFile(dir / "in.vlk", recording);
  struct Case {
    const char* name;
    void (*change)(render::RenderOptions&);
  };
  const Case cases[] = {
      {"the whole recording", [](render::RenderOptions&) {}},
      {"mean, a band and a span",
       [](render::RenderOptions& o) {
         o.reduction = Reduction::Mean;
         o.band = FrequencyBand{2405000000, 2420000000};
         o.span = TimeSpan{1262304000LL * 1000000 + 20000000, 1262304000LL * 1000000 + 200000000};
       }},
      {"min without labels, small", [](render::RenderOptions& o) {
         o.reduction = Reduction::Min;
         o.labels = false;
         o.width = 40;
         o.height = 30;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "out.png", "an old picture");
    render::RenderOptions options;
    options.name = "in.vlk";
    c.change(options);
    const PictureResult result = RunPicture(dir / "in.vlk", dir / "out.png", options);
    ASSERT_EQ(result.status, PictureStatus::Drawn) << result.failure;
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(ReadFile(dir / "out.png"), RenderedInMemory(recording, options));
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"in.vlk", "out.png"}));
  }
}

// A host that keeps the most bytes it was told of (from the fold's threads at once).
class CountingHost final : public test::RecordingHost {
 public:
  bool Continue(std::uint64_t bytesRead) override {
    std::uint64_t seen = most.load();
    while (bytesRead > seen && !most.compare_exchange_weak(seen, bytesRead)) {
    }
    return true;
  }
  void FilesOpened(const OpenedFiles& files) override { size = files.inputSize; }
  std::atomic<std::uint64_t> most{0};
  std::optional<std::uint64_t> size;
};

// A long recording is folded in parts on threads: the host hears the bytes of all of them
// together, as progress of the recording's size.
TEST(RunPicture, TellsTheHostTheBytesAllPartsRead) {
  TempDir dir;
  const std::string recording = Generated(1024, 40000);  // 41 MB: two parts or more on two cores
  WriteFile(dir / "long.vlk", recording);
  CountingHost host;
  const PictureResult result = RunPicture(dir / "long.vlk", dir / "long.png", {}, {}, &host);
  ASSERT_EQ(result.status, PictureStatus::Drawn) << result.failure;
  EXPECT_EQ(host.size, recording.size());
  EXPECT_LE(host.most.load(), recording.size());
  // Every part asks every kProgressStep of its own bytes: at most that much of each is untold.
  EXPECT_GT(host.most.load(), recording.size() / 2 + kProgressStep);
}

// A host that stops the run at its first question, and counts the questions.
class StoppingHost final : public test::RecordingHost {
 public:
  bool Continue(std::uint64_t) override {
    ++asked;
    return false;
  }
  std::atomic<int> asked{0};
};

// Every way a picture run ends without a picture: its one text, and the old file as it was.
TEST(RunPicture, FailuresAndStopsAreWordedOnceAndLeaveTheOldFile) {
  TempDir dir;
  const std::string in = dir / "in.vlk", out = dir / "out.png";
  WriteFile(in, Generated(64, 100));
  WriteFile(dir / "v2.vlk", Generated(64, 100, 2));
  WriteFile(dir / "other.vlk", Generated(64, 100));
  WriteFile(dir / "large.vlk", Generated(1024, 6000));  // more than one progress step of bytes
  std::error_code ec;
  const platform::FileReader shown = platform::FileReader::Open(dir / "other.vlk", ec);
  ASSERT_FALSE(ec);
  struct Case {
    const char* name;
    std::string input, output;
    PictureStatus status;
    std::string failure;
    bool stopFromHost = false;   // the host says stop when asked
    bool stopInProcess = false;  // a window's Cancel (platform::RequestStop) before the run
    bool mustBeShown = false;    // sameInputAs: the recording shown is another file
  };
  const Case cases[] = {
      {"a refused header", dir / "v2.vlk", out, PictureStatus::Failed, dir / "v2.vlk: The file version is 2, not 3"},
      {"a missing recording", dir / "none.vlk", out, PictureStatus::Failed,
       dir / "none.vlk: No such file or directory"},
      {"an output holding a recording", in, dir / "other.vlk", PictureStatus::Failed,
       dir / "other.vlk: The file is a VLK recording, which a CSV never replaces"},
      {"an output in a missing folder", in, dir / "no/out.png", PictureStatus::Failed,
       dir / "no: No such file or directory"},
      {"a path that names another file than the one shown", in, out, PictureStatus::Failed,
       in + ": " + ErrorText(ConversionErrc::InputReplaced), false, false, true},
      {"the host stops the fold", dir / "large.vlk", out, PictureStatus::Stopped,
       dir / "large.vlk: Operation canceled", true},
      {"a stop asked before the picture is written", in, out, PictureStatus::Stopped,
       out + ": Operation canceled", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(out, "an old picture");
    const std::vector<std::string> before = Files(dir.Path());
    const std::string old = c.output == out ? ReadFile(out) : std::string();
    StoppingHost stopping;
    if (c.stopInProcess) platform::RequestStop();
    const PictureResult result = RunPicture(c.input, c.output, {}, {.sameInputAs = c.mustBeShown ? &shown : nullptr},
                                            c.stopFromHost ? &stopping : nullptr);
    platform::ClearStopRequest();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.failure, c.failure);
    if (c.stopFromHost) {
      EXPECT_GT(stopping.asked.load(), 0);
    }
    EXPECT_EQ(ReadFile(out), "an old picture");
    EXPECT_EQ(Files(dir.Path()), before);
  }
}

// The policy's callback form: what the callback wrote takes the old file's place only when it
// returned no error and no stop is asked; else the old file stays and nothing is left beside it.
TEST(WriteToOutput, CommitsOnlyWhatWasWrittenWhole) {
  TempDir dir;
  WriteFile(dir / "in.vlk", Generated(8, 3));
  std::error_code ec;
  const platform::FileReader input = platform::FileReader::Open(dir / "in.vlk", ec);
  ASSERT_FALSE(ec);
  struct Case {
    const char* name;
    std::error_code returned;  // by the callback, after writing "new"
    bool stop;                 // a stop is asked while it writes
    std::error_code expected;
    const char* content;
  };
  const Case cases[] = {
      {"written whole", {}, false, {}, "new"},
      {"the write failed", std::make_error_code(std::errc::io_error), false, std::make_error_code(std::errc::io_error),
       "old"},
      {"a stop while writing", {}, true, std::make_error_code(std::errc::operation_canceled), "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "out.png", "old");
    auto opened = OpenOutput(dir / "out.png", input, {.kind = OutputKind::Whole});
    ASSERT_TRUE(std::holds_alternative<Output>(opened));
    const std::error_code result = WriteToOutput(std::get<Output>(opened), [&](platform::FileWriter& writer) {
      if (const std::error_code written = writer.Write("new", 3)) return written;
      if (c.stop) platform::RequestStop();
      return c.returned;
    });
    platform::ClearStopRequest();
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(ReadFile(dir / "out.png"), c.content);
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"in.vlk", "out.png"}));
  }
}

}  // namespace
}  // namespace vlk
