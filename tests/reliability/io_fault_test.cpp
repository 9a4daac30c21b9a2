// Failing reads, writes and closes, injected through the file layer's fault
// hook into the Nth call of a real run on files: interruptions and short
// transfers are retried and change nothing; every other failure is reported,
// naming the file and the reason, and never leaves the input changed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/converter.h"
#include "platform/file.h"
#include "tests/support/test_support.h"
#include "resources/string_table.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vlk::test {
namespace {

using platform::IoCall;
using platform::IoFault;

constexpr char kOldOutput[] = "yesterday's table\r\n";
// Every write moves at most this many bytes, so that the CSV takes many writes.
constexpr std::size_t kWriteLimit = 16;
// Every read moves at most this many bytes, so that the recording takes many
// reads however large the pieces the run asks for.
constexpr std::size_t kReadLimit = 16;

// Counts the calls of each kind, moves at most `writeLimit` bytes per write
// and kReadLimit per read (so that the files take many calls), and injects
// one fault into the Nth call of one kind.
class FaultPlan final : public platform::IoFaultHook {
 public:
  FaultPlan(std::size_t writeLimit, IoCall call = IoCall::Read, int nth = 0, IoFault fault = {},
            std::size_t readLimit = kReadLimit)
      : m_writeLimit(writeLimit), m_readLimit(readLimit), m_call(call), m_nth(nth), m_fault(fault) {
    m_previous = platform::SetIoFaultHook(this);
  }
  ~FaultPlan() override { platform::SetIoFaultHook(m_previous); }
  FaultPlan(const FaultPlan&) = delete;
  FaultPlan& operator=(const FaultPlan&) = delete;

  std::optional<IoFault> Before(IoCall call, std::size_t) override {
    const int n = ++m_calls[static_cast<int>(call)];
    if (call == m_call && n == m_nth) {
      m_injected = true;
      return m_fault;
    }
    if (call == IoCall::Write) return IoFault{.error = 0, .limit = m_writeLimit};
    if (call == IoCall::Read) return IoFault{.error = 0, .limit = m_readLimit};
    return std::nullopt;
  }
  // The number of calls of one kind so far.
  int Calls(IoCall call) const { return m_calls[static_cast<int>(call)]; }
  // True once the fault has been handed out.
  bool Injected() const { return m_injected; }

 private:
  platform::IoFaultHook* m_previous = nullptr;
  std::size_t m_writeLimit;
  std::size_t m_readLimit;
  IoCall m_call;
  int m_nth;
  IoFault m_fault;
  int m_calls[5] = {};  // by IoCall
  bool m_injected = false;
};

struct Outcome {
  ConversionResult result;
  std::string output;
  RecordingHost host;
};

class IoFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHeader header = WorkedHeader();
    header.binCount = 5;
    RecordingBuilder builder(header);
    for (std::uint32_t s = 0; s < 4; ++s) {
      builder.Sweep(1262304000 + s, 250000 * s, {0, 37, 100, 254, static_cast<std::uint8_t>(s)});
    }
    builder.Field(1262304009, 4).Field(5, 4).Field(9, 1);  // ends inside a record
    m_recording.assign(builder.Bytes().begin(), builder.Bytes().end());
    WriteFile(In(), m_recording);
  }

  // Injects every fault into every call of a run with file buffers of bufferSize bytes.
  void ExpectEveryFaultHandled(std::size_t bufferSize);

  std::string In() const { return m_dir / "in.vlk"; }
  std::string Out() const { return m_dir / "out.csv"; }

  Outcome Convert(std::size_t bufferSize) {
    WriteFile(Out(), kOldOutput);
    Outcome run;
    run.result = RunConversion(In(), Out(), run.host, {.bufferSize = bufferSize});
    run.output = ReadFile(Out());
    return run;
  }

  TempDir m_dir;
  std::string m_recording;
};

// Each buffer size takes its own road: with 7 bytes the CSV goes straight
// from the run to write(); 4096 bytes
// hold the whole CSV until the output is closed, so it is written by Close().
TEST_F(IoFaults, EveryCallOfACleanRunCanFailAndIsHandled) {
  for (const std::size_t bufferSize : {7u, 4096u}) {
    SCOPED_TRACE("file buffers of " + std::to_string(bufferSize) + " bytes");
    ExpectEveryFaultHandled(bufferSize);
  }
}

void IoFaults::ExpectEveryFaultHandled(std::size_t bufferSize) {
  Outcome clean;
  int calls[3] = {};
  {
    FaultPlan counter(kWriteLimit);
    clean = Convert(bufferSize);
    for (const IoCall call : {IoCall::Read, IoCall::Write, IoCall::Close}) {
      calls[static_cast<int>(call)] = counter.Calls(call);
    }
  }
  ASSERT_EQ(clean.result.status, ConversionStatus::Converted);
  ASSERT_EQ(clean.host.log.size(), 9u);  // the recording's last record is cut, which is said
  ASSERT_GE(calls[static_cast<int>(IoCall::Read)], bufferSize < 16 ? 6 : 2);
  ASSERT_GE(calls[static_cast<int>(IoCall::Write)], 10);
  ASSERT_EQ(calls[static_cast<int>(IoCall::Close)], 2);  // the output first, then the input
  RecordProperty("reads" + std::to_string(bufferSize), calls[static_cast<int>(IoCall::Read)]);
  RecordProperty("writes" + std::to_string(bufferSize), calls[static_cast<int>(IoCall::Write)]);

  struct Fault {
    const char* name;
    IoFault fault;
    bool harmless;  // retried: the run must not notice
  };
  const Fault faults[] = {
      {"EINTR", {.error = EINTR, .limit = std::nullopt}, true},
      {"one byte moved", {.error = 0, .limit = 1}, true},
      {"ENOSPC", {.error = ENOSPC, .limit = std::nullopt}, false},
      {"EIO", {.error = EIO, .limit = std::nullopt}, false},
  };
  const char* const callNames[] = {"read", "write", "close"};

  for (const IoCall call : {IoCall::Read, IoCall::Write, IoCall::Close}) {
    for (const Fault& f : faults) {
      if (call == IoCall::Close && f.fault.limit) continue;  // a close moves no bytes
      for (int n = 1; n <= calls[static_cast<int>(call)]; ++n) {
        SCOPED_TRACE(std::string(f.name) + " in " + callNames[static_cast<int>(call)] + " #" +
                     std::to_string(n));
        Outcome run;
        {
          FaultPlan plan(kWriteLimit, call, n, f.fault);
          run = Convert(bufferSize);
          ASSERT_TRUE(plan.Injected());
        }
        EXPECT_EQ(ReadFile(In()), m_recording) << "the input was changed";

        const bool inputClose = call == IoCall::Close && n == 2;
        if (f.harmless || inputClose) {
          // Closing the input, once everything is read from it, can lose nothing.
          EXPECT_EQ(run.result.status, ConversionStatus::Converted);
          EXPECT_TRUE(run.host.alerts.empty());
          EXPECT_EQ(run.host.log, clean.host.log);
          EXPECT_EQ(run.output, clean.output);
          continue;
        }

        const std::string reason = std::strerror(f.fault.error);
        const bool reading = call == IoCall::Read;
        EXPECT_EQ(run.result.status, reading ? ConversionStatus::ReadFailed : ConversionStatus::WriteFailed);
        EXPECT_EQ(run.host.alerts,
                  std::vector<std::string>{reading ? AlertText(IDS_OPEN_FAILED, In(), reason)
                                                   : AlertText(IDS_CREATE_FAILED, Out(), reason)});
        if (run.host.log.empty()) {
          EXPECT_EQ(run.output, kOldOutput) << "the header was not accepted, so the old output stays";
        }
        EXPECT_LT(run.host.log.size(), 8u) << "a failed run must not log the success text";
        if (reading && n == 1) {
          EXPECT_EQ(run.output, kOldOutput) << "the header was never read, so the old output stays";
        } else if (run.output != kOldOutput) {
          // What reached the disk is what a clean run writes, up to the failure.
          EXPECT_EQ(clean.output.compare(0, run.output.size(), run.output), 0) << run.output;
        }
      }
    }
  }
}

// Where the CSV goes: a file on disk, or a FIFO a thread of the test reads to its end.
enum class OutputKind { File, Fifo };

// A CSV of several chunks is written behind the formatting, on a thread of
// the run's own, into a file or a pipe: a failing write at the first, a
// middle and the last write still ends the run with one alert naming the
// output, keeps what was written before it, and says nothing of success; a
// short write, an interruption and a stop request change nothing but where
// the CSV ends.
TEST(IoFaultsBehind, EveryFaultOfAWriteBehindIsReportedOnceForTheOutput) {
  TempDir dir;
  const std::string in = dir / "in.vlk", out = dir / "out.csv";
  RecordingHeader header = WorkedHeader();
  header.binCount = 1024;
  RecordingBuilder builder(header);
  std::vector<std::uint8_t> amplitudes(header.binCount);
  // Over 4 MiB of recording, so that the run asks once whether to go on; about 22 MB of CSV.
  for (std::uint32_t s = 0; s < 4100; ++s) {
    for (std::size_t b = 0; b < amplitudes.size(); ++b) amplitudes[b] = static_cast<std::uint8_t>(s * 7 + b * 13);
    builder.Sweep(1262304000 + s, 1000 * s, amplitudes);
  }
  WriteFile(in, std::string(builder.Bytes().begin(), builder.Bytes().end()));

  // Stops the run at its first progress check.
  class StoppingHost final : public RecordingHost {
   public:
    bool Continue(std::uint64_t) override { return false; }
  };
  const auto convert = [&](RecordingHost& host, OutputKind kind) {
    if (kind == OutputKind::File) {
      WriteFile(out, kOldOutput);
      ConversionResult result = RunConversion(in, out, host);
      return std::pair{result, ReadFile(out)};
    }
#if defined(_WIN32)
    ADD_FAILURE() << "no FIFOs here";
    return std::pair{ConversionResult{}, std::string()};
#else
    std::filesystem::remove(Utf8Path(out));
    EXPECT_EQ(::mkfifo(out.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
      const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[65536];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
      if (fd >= 0) ::close(fd);
    });
    ConversionResult result = RunConversion(in, out, host);
    // A reader still waiting for a writer gets one, and the end at once.
    if (const int fd = ::open(out.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
    reader.join();
    std::filesystem::remove(Utf8Path(out));
    return std::pair{result, received};
#endif
  };

  RecordingHost cleanHost;
  int writes = 0;
  std::string clean;
  {
    FaultPlan counter(SIZE_MAX, IoCall::Read, 0, {}, SIZE_MAX);
    const auto [result, output] = convert(cleanHost, OutputKind::File);
    ASSERT_EQ(result.status, ConversionStatus::Converted);
    clean = output;
    writes = counter.Calls(IoCall::Write);
  }
  ASSERT_GT(clean.size(), 4u << 20);
  ASSERT_GE(writes, 4) << "the CSV should take several chunks";

  struct Case {
    const char* name;
    int nth;  // the write that meets the fault; 0: none (the stop request)
    IoFault fault;
    bool harmless;
  };
  const Case cases[] = {
      {"ENOSPC in the first write", 1, {.error = ENOSPC, .limit = std::nullopt}, false},
      {"EIO in a middle write", writes / 2, {.error = EIO, .limit = std::nullopt}, false},
      {"ENOSPC in the last write", writes, {.error = ENOSPC, .limit = std::nullopt}, false},
      {"a short write in the middle", writes / 2, {.error = 0, .limit = 4096}, true},
      {"EINTR in the middle", writes / 2, {.error = EINTR, .limit = std::nullopt}, true},
      {"a stop request", 0, {}, true},
  };
#if defined(_WIN32)
  const OutputKind kinds[] = {OutputKind::File};
#else
  const OutputKind kinds[] = {OutputKind::File, OutputKind::Fifo};
#endif
  for (const OutputKind kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == OutputKind::File ? " into a file" : " into a FIFO"));
      StoppingHost stoppingHost;
      RecordingHost plainHost;
      RecordingHost& host = c.nth == 0 ? stoppingHost : plainHost;
      ConversionResult result;
      std::string output;
      {
        FaultPlan plan(SIZE_MAX, IoCall::Write, c.nth, c.fault, SIZE_MAX);
        std::tie(result, output) = convert(host, kind);
        EXPECT_EQ(plan.Injected(), c.nth != 0);
      }
      EXPECT_EQ(clean.compare(0, output.size(), output), 0) << "what reached the disk is the clean CSV up to the fault";
      if (c.nth == 0) {
        EXPECT_EQ(result.status, ConversionStatus::Stopped);
        EXPECT_TRUE(host.alerts.empty());
        EXPECT_LT(output.size(), clean.size());
        EXPECT_TRUE(output.ends_with("\r\n")) << "a stopped run keeps whole lines";
      } else if (c.harmless) {
        EXPECT_EQ(result.status, ConversionStatus::Converted);
        EXPECT_TRUE(host.alerts.empty());
        EXPECT_EQ(host.log, cleanHost.log);
        EXPECT_EQ(output, clean);
      } else {
        EXPECT_EQ(result.status, ConversionStatus::WriteFailed);
        EXPECT_EQ(host.alerts, std::vector<std::string>{AlertText(IDS_CREATE_FAILED, out, std::strerror(c.fault.error))});
        EXPECT_LT(host.log.size(), cleanHost.log.size()) << "a failed run must not log the success text";
        EXPECT_LT(output.size(), clean.size());
        if (c.nth == 1) {
          EXPECT_EQ(output, "") << "the first write failed: nothing reached the emptied output";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlk::test
