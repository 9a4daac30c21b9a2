// The file layer: buffered reading and writing, emptying only on request,
// and reading and writing as separate types.
#include "platform/file.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/stop_signal.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

using platform::FileReader;
using platform::FileWriter;
using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(File, ReadsAndWritesThroughSmallBuffers) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7);
  std::error_code ec;
  {
    FileWriter out = FileWriter::Create(dir / "f", ec, 7);
    ASSERT_FALSE(ec);
    ASSERT_FALSE(out.Truncate());
    for (std::size_t at = 0; at < data.size(); at += 13) {
      ASSERT_FALSE(out.Write(data.data() + at, std::min<std::size_t>(13, data.size() - at)));
    }
    ASSERT_FALSE(out.Write(nullptr, 0));
    ASSERT_FALSE(out.Close());
    ASSERT_FALSE(out.Close()) << "closing twice is harmless";
  }
  FileReader in = FileReader::Open(dir / "f", ec, 7);
  ASSERT_FALSE(ec);
  EXPECT_TRUE(in.IsRegular());
  EXPECT_EQ(in.Size(), data.size());
  std::string back(data.size() + 10, '\0');
  std::size_t got = 0;
  for (std::size_t step : {1u, 3u, 1000u, 20000u}) {
    got += in.Read(back.data() + got, std::min(step, back.size() - got), ec);
    ASSERT_FALSE(ec);
  }
  EXPECT_EQ(got, data.size());
  back.resize(got);
  EXPECT_EQ(back, data);

  char four[4];
  EXPECT_EQ(in.ReadAt(4998, four, 4, ec), 2u);
  EXPECT_EQ(std::string(four, 2), data.substr(4998));

  FileReader moved = std::move(in);
  EXPECT_FALSE(in.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
}

TEST(File, CreatingDoesNotEmptyUntilTruncated) {
  TempDir dir;
  WriteFile(dir / "f", "keep");
  std::error_code ec;
  {
    FileWriter out = FileWriter::Create(dir / "f", ec);
    ASSERT_FALSE(ec);
    ASSERT_FALSE(out.Close());  // held without sharing: on Windows nobody else can look until then
  }
  EXPECT_EQ(ReadFile(dir / "f"), "keep");
  FileWriter out = FileWriter::Create(dir / "f", ec);
  ASSERT_FALSE(ec);
  ASSERT_FALSE(out.Truncate());
  ASSERT_FALSE(out.Write("new", 3));
  ASSERT_FALSE(out.Close());
  EXPECT_EQ(ReadFile(dir / "f"), "new");
}

// A reader cannot write and a writer cannot read: the types say so.
template <class F>
concept CanWrite = requires(F f) { f.Write("", 0); };
template <class F>
concept CanRead = requires(F f, std::error_code ec) { f.Read(nullptr, 0, ec); };
static_assert(CanRead<FileReader> && !CanWrite<FileReader>);
static_assert(CanWrite<FileWriter> && !CanRead<FileWriter>);
static_assert(!std::is_copy_constructible_v<FileReader> && std::is_nothrow_move_constructible_v<FileReader>);
static_assert(!std::is_copy_constructible_v<FileWriter> && std::is_nothrow_move_constructible_v<FileWriter>);

TEST(File, MovingAWriterOntoAnotherClosesTheOtherWithItsOutput) {
  TempDir dir;
  std::error_code ec;
  FileWriter first = FileWriter::Create(dir / "first", ec);
  ASSERT_FALSE(ec);
  ASSERT_FALSE(first.Write("pending", 7));
  FileWriter second = FileWriter::Create(dir / "second", ec);
  ASSERT_FALSE(ec);
  first = std::move(second);
  EXPECT_EQ(ReadFile(dir / "first"), "pending") << "buffered bytes reach the file before it is let go";
  EXPECT_FALSE(second.IsOpen());
  ASSERT_FALSE(first.Write("x", 1));
  ASSERT_FALSE(first.Close());
  EXPECT_EQ(ReadFile(dir / "second"), "x");
  FileReader reader = FileReader::Open(dir / "first", ec);
  ASSERT_FALSE(ec);
  std::error_code lockError;
  (void)FileWriter::Create(dir / "first", lockError);
  EXPECT_EQ(lockError, platform::FileErrc::InUse) << "a writer is refused while a reader holds the file";
  ASSERT_FALSE(reader.Close());
  (void)FileWriter::Create(dir / "first", lockError);
  EXPECT_FALSE(lockError) << "closing lets the file go";
}

// The reasons of the common failures read the same on every platform.
TEST(File, FailuresGiveTheSameReasonsEverywhere) {
  TempDir dir;
  std::filesystem::create_directory(test::Utf8Path(dir / "folder"));
  const struct {
    const char* name;
    bool forWriting;
    std::string path;
    const char* reason;
  } cases[] = {
      {"missing file", false, dir / "missing.vlk", "No such file or directory"},
      {"missing folder", true, dir / "missing/out.csv", "No such file or directory"},
      {"folder to read", false, dir / "folder", "Is a directory"},
      {"folder to write", true, dir / "folder", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    if (c.forWriting) {
      (void)FileWriter::Create(c.path, ec);
    } else {
      (void)FileReader::Open(c.path, ec);
    }
    EXPECT_EQ(platform::ErrorText(ec), c.reason);
  }
}

// A name in any script reaches the file system as it is (on Windows through
// the wide calls, whatever the code page).
TEST(File, NamesInAnyScript) {
  TempDir dir;
  const std::string name = "記録 ファイル①.csv";
  std::error_code ec;
  FileWriter out = FileWriter::Create(dir / name, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_FALSE(out.Write("x", 1));
  ASSERT_FALSE(out.Close());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test::Utf8Path(dir.Path()))) {
    const std::u8string text = entry.path().filename().u8string();
    names.emplace_back(text.begin(), text.end());
  }
  EXPECT_EQ(names, std::vector<std::string>{name});
  FileReader in = FileReader::Open(dir / name, ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(in.Size(), 1u);
  EXPECT_TRUE(in.IsSameFile(dir / name));
}

// Readers share a file; a writer has it alone, against readers and writers,
// in this process as in any other.
TEST(File, ReadersShareAFileAndAWriterHoldsItAlone) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  // An unlocked reader (a viewer) neither takes nor meets a lock. On Windows
  // the locks are share modes, and a writer's refuses every other handle of
  // the file, an unlocked reader's too (a recorder that shares reading may
  // still write while a viewer reads).
#if defined(_WIN32)
  constexpr bool kUnlockedMeetsWriter = false;
#else
  constexpr bool kUnlockedMeetsWriter = true;
#endif
  enum class Kind { Reader, Writer, Unlocked };
  const struct {
    Kind first, second;
    bool secondGetsIt;
  } cases[] = {
      {Kind::Reader, Kind::Reader, true},
      {Kind::Reader, Kind::Writer, false},
      {Kind::Writer, Kind::Reader, false},
      {Kind::Writer, Kind::Writer, false},
      {Kind::Unlocked, Kind::Writer, kUnlockedMeetsWriter},
      {Kind::Writer, Kind::Unlocked, kUnlockedMeetsWriter},
  };
  auto open = [&](Kind kind, std::error_code& ec) -> std::variant<FileReader, FileWriter> {
    if (kind == Kind::Reader) return FileReader::Open(dir / "f", ec);
    if (kind == Kind::Unlocked) return FileReader::OpenUnlocked(dir / "f", ec);
    return FileWriter::Create(dir / "f", ec);
  };
  const char* names[] = {"reader", "writer", "unlocked reader"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(names[static_cast<int>(c.first)]) + " then " + names[static_cast<int>(c.second)]);
    std::error_code ec;
    const auto held = open(c.first, ec);
    ASSERT_FALSE(ec);
    const auto second = open(c.second, ec);
    if (c.secondGetsIt) {
      EXPECT_FALSE(ec) << ec.message();
    } else {
      EXPECT_EQ(ec, platform::FileErrc::InUse);
    }
  }
  EXPECT_EQ(ReadFile(dir / "f"), "content") << "a refused writer must not touch the file";
}

// A lock-less file system, as some NFS mounts are, through the fault seam:
// the file is used without a lock and says so; any other failure fails the open.
TEST(File, GoesOnWithoutALockWhereTheFileSystemHasNone) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  struct LockFault final : platform::IoFaultHook {
    int error = 0;
    int asked = 0;
    std::optional<platform::IoFault> Before(platform::IoCall call, std::size_t) override {
      if (call != platform::IoCall::Lock || asked++ > 0) return std::nullopt;  // EINTR: the retry passes
      return platform::IoFault{.error = error, .limit = std::nullopt};
    }
  };
  const struct {
    const char* name;
    int error;
    bool opens, lockUnsupported;
  } cases[] = {
      {"ENOLCK", ENOLCK, true, true},   {"EOPNOTSUPP", EOPNOTSUPP, true, true},
      {"ENOSYS", ENOSYS, true, true},   {"EINTR, retried", EINTR, true, false},
      {"EIO", EIO, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool writing : {false, true}) {
      LockFault fault;
      fault.error = c.error;
      platform::IoFaultHook* previous = platform::SetIoFaultHook(&fault);
      std::error_code ec;
      bool unsupported = false;
      if (writing) {
        const FileWriter out = FileWriter::Create(dir / "f", ec);
        unsupported = out.LockUnsupported();
      } else {
        const FileReader in = FileReader::Open(dir / "f", ec);
        unsupported = in.LockUnsupported();
      }
      platform::SetIoFaultHook(previous);
      EXPECT_EQ(!ec, c.opens) << ec.message();
      EXPECT_EQ(unsupported, c.lockUnsupported);
      if (!c.opens) {
        EXPECT_EQ(ec, std::errc::io_error);
      }
    }
  }
  EXPECT_EQ(ReadFile(dir / "f"), "content");
}

// A writer knows whether it made its file, and Discard() takes back only such a
// file, only while its path still names it.
TEST(File, DiscardRemovesOnlyAFileTheWriterMade) {
  TempDir dir;
  WriteFile(dir / "old", "kept");
  const struct {
    const char* name;
    bool existed;
    bool replaced;  // another file takes the path before Discard()
    bool isNew, remains;
  } cases[] = {
      {"made by the writer", false, false, true, false},
      {"there before", true, false, false, true},
#if !defined(_WIN32)  // on Windows the path of a file held without sharing cannot be taken
      {"made, then its path taken by another file", false, true, true, true},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (c.existed ? "old" : "new");
    std::error_code ec;
    FileWriter out = FileWriter::Create(path, ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(out.IsNew(), c.isNew);
    ASSERT_FALSE(out.Write("pending", 7));
    if (c.replaced) {
      std::filesystem::rename(test::Utf8Path(dir / "old"), test::Utf8Path(path));
      WriteFile(dir / "old", "kept");
    }
    EXPECT_FALSE(out.Discard());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(Exists(path), c.remains);
    if (c.remains) {
      EXPECT_EQ(ReadFile(path), "kept") << "nothing pending is written by Discard()";
    }
    std::filesystem::remove(test::Utf8Path(dir / "new"));
  }
}

// Every name of one file meets under one key; different files never do.
TEST(File, FileIdentityFollowsSpellingsAndLinks) {
  TempDir dir;
  WriteFile(dir / "a", "a");
  WriteFile(dir / "b", "a");
  std::filesystem::create_hard_link(test::Utf8Path(dir / "a"), test::Utf8Path(dir / "hard"));
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir / "sub")));
#if defined(_WIN32)
  constexpr bool kNamesIgnoreCase = true;
#else
  constexpr bool kNamesIgnoreCase = false;
  ASSERT_EQ(::symlink("a", (dir / "soft").c_str()), 0);  // on Windows they need a privilege
  // Dangling links meet the name they will create, through a chain and a relative folder too.
  ASSERT_EQ(::symlink("missing", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("sub/../dangling", (dir / "chain").c_str()), 0);
  ASSERT_EQ(::symlink("../missing", (dir / "sub/up").c_str()), 0);
#endif
  const struct {
    std::string one, other;
    bool same;
  } cases[] = {
      {dir / "a", dir / "a", true},
      {dir / "a", dir / "sub/../a", true},
      {dir / "a", dir / "hard", true},
      {dir / "a", dir / "b", false},
      {dir / "missing", dir / "sub/../missing", true},
      {dir / "missing", dir / "other-missing", false},
      {dir / "missing", dir / "MISSING", kNamesIgnoreCase},
#if defined(_WIN32)
      {dir / "a", dir / "A", true},
#else
      {dir / "a", dir / "soft", true},
      {dir / "dangling", dir / "missing", true},
      {dir / "chain", dir / "missing", true},
      {dir / "sub/up", dir / "missing", true},
      {dir / "dangling", dir / "other-missing", false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.one + " and " + c.other);
    EXPECT_EQ(platform::FileIdentity(c.one) == platform::FileIdentity(c.other), c.same);
  }
}

// The first bytes of a regular file, without a lock and without waiting on
// anything that is not a regular file.
TEST(File, ReadFileStartReadsOnlyRegularFiles) {
  TempDir dir;
  WriteFile(dir / "long", "0123456789");
  WriteFile(dir / "short", "01");
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(dir / "folder")));
  std::error_code ec;
#if defined(_WIN32)
  // A writer shares its file with nobody there: a reader's hold is what is left to pass.
  const FileReader held = FileReader::Open(dir / "long", ec);
#else
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody writes it: opening it to read would wait
  const FileWriter held = FileWriter::Create(dir / "long", ec);  // a writer's lock does not keep it out
#endif
  ASSERT_FALSE(ec);
  const struct {
    std::string path;
    std::optional<std::string> start;
  } cases[] = {
      {dir / "long", "0123"},         {dir / "short", "01"},
      {dir / "folder", std::nullopt}, {dir / "missing", std::nullopt},
#if !defined(_WIN32)
      {dir / "fifo", std::nullopt},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::ReadFileStart(c.path, 4), c.start);
  }
}

#if defined(__linux__)
// A reader or writer opened on a pipe widens it, so that each side moves a
// whole buffer per wake-up; a pipe already wider is left as it is.
TEST(File, APipeIsWidenedAndNeverNarrowed) {
  const int before = [] {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const int size = ::fcntl(fds[0], F_GETPIPE_SZ);
    ::close(fds[0]);
    ::close(fds[1]);
    return size;
  }();
  ASSERT_GT(before, 0);
  ASSERT_LT(static_cast<std::size_t>(before), platform::kPipeSize);
  const struct {
    const char* name;
    bool writer;
    int wider;  // a size set beforehand (0: the default)
  } cases[] = {
      {"writer", true, 0},
      {"reader", false, 0},
      {"writer on a wider pipe", true, static_cast<int>(2 * platform::kPipeSize)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both ends at once, to see the size from outside: openers of either end need not wait.
    const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(other, 0);
    if (c.wider && ::fcntl(other, F_SETPIPE_SZ, c.wider) < 0) {
      ::close(other);
      continue;  // beyond this user's allowance: nothing to see
    }
    std::error_code ec;
    {
      FileWriter out;
      FileReader in;
      if (c.writer) {
        out = FileWriter::Create(fifo, ec);
      } else {
        in = FileReader::Open(fifo, ec);
      }
      ASSERT_FALSE(ec) << ec.message();
      EXPECT_EQ(::fcntl(other, F_GETPIPE_SZ),
                c.wider ? c.wider : static_cast<int>(platform::kPipeSize));
    }
    ::close(other);
  }
}
#endif

#if !defined(_WIN32)
// A long pass of positioned reads (a picture of a large file, on several threads)
// ends at a stop request as reads of a stream do; before it, it reads. In a
// process of its own, as a stop request cannot be taken back.
TEST(File, ReadingAtAnOffsetEndsAtAStopRequest) {
  TempDir dir;
  WriteFile(dir / "f", "0123456789");
  EXPECT_EXIT(
      {
        std::error_code ec;
        FileReader in = FileReader::Open(dir / "f", ec);
        char got[4] = {};
        const bool before = !ec && in.ReadAt(2, got, 4, ec) == 4 && !ec && std::string(got, 4) == "2345";
        platform::InstallStopHandlers();
        std::raise(SIGTERM);
        const std::size_t n = in.ReadAt(2, got, 4, ec);
        std::exit(before && n == 0 && ec == std::errc::operation_canceled ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

#if !defined(_WIN32)
// In a program with windows SIGTERM ends the process as if not caught while
// no run goes on; during a run it is the run's Cancel: a wait in the file
// layer (opening a FIFO nobody reads) gives up, and the process lives on to
// close its files. Each in a process of its own.
TEST(File, AWindowsSigtermEndsItOrCancelsItsRun) {
  EXPECT_EXIT(
      {
        platform::InstallWindowStopRequests();
        std::raise(SIGTERM);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        platform::InstallWindowStopRequests();
        platform::SetRunGoing(true);
        std::error_code ec;
        std::thread waiter([&] { FileWriter out = FileWriter::Create(fifo, ec); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::raise(SIGTERM);
        std::raise(SIGTERM);  // a second one as well: the run's files are closed first
        waiter.join();
        std::exit(ec == std::errc::operation_canceled && platform::StopSignal() == SIGTERM ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

// A stop raised inside the process (a window's Cancel) ends a wait of the
// file layer on another thread: a write into a pipe nobody reads and, on
// POSIX, opening a FIFO nobody reads. Taken back, it leaves the next run's
// files as they were. A wait that is not ended hangs the test (its time limit).
TEST(File, AStopRaisedInsideTheProcessEndsABlockedWait) {
  TempDir dir;
  // A pipe whose read end is held but never read: (write end, read end).
  auto makePipe = []() -> std::pair<platform::NativeHandle, platform::NativeHandle> {
#if defined(_WIN32)
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, nullptr, 4096)) return {nullptr, nullptr};
    return {write, read};
#else
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1};
    return {fds[1], fds[0]};
#endif
  };
  auto closeHandle = [](platform::NativeHandle handle) {
#if defined(_WIN32)
    ::CloseHandle(handle);
#else
    ::close(handle);
#endif
  };
  const std::string lines(8 << 20, 'x');  // more than any pipe holds, and no line end to finish
  const struct {
    const char* name;
    std::function<std::error_code()> wait;
  } cases[] = {
      {"writing into a pipe nobody reads",
       [&] {
         const auto [write, read] = makePipe();
         std::error_code ec;
         {
           FileWriter out = FileWriter::Stream(write);
           ec = out.Write(lines.data(), lines.size());
           if (!ec) ec = out.Flush();
         }
         closeHandle(write);
         closeHandle(read);
         return ec;
       }},
#if !defined(_WIN32)
      {"opening a FIFO nobody reads",
       [&] {
         const std::string fifo = dir / "fifo";
         if (::mkfifo(fifo.c_str(), 0600) != 0) return std::error_code(errno, std::generic_category());
         std::error_code ec;
         FileWriter out = FileWriter::Create(fifo, ec);
         return ec;
       }},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code got;
    std::thread waiter([&] { got = c.wait(); });
    // Most often the wait has begun by now; a request that comes first ends it as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    platform::RequestStop();
    EXPECT_TRUE(platform::StopRequested());
    waiter.join();
    platform::ClearStopRequest();
    EXPECT_EQ(got, std::errc::operation_canceled) << got.message();
    EXPECT_FALSE(platform::StopRequested());
    EXPECT_EQ(platform::StopSignal(), 0);

    std::error_code ec;
    FileWriter after = FileWriter::Create(dir / "after", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_FALSE(after.Write("a,b\n", 4));
    EXPECT_FALSE(after.Close());
    EXPECT_EQ(ReadFile(dir / "after"), "a,b\n");
  }
}

}  // namespace
}  // namespace vlk
