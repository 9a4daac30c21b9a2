// TempFile: a file written beside its target and put in its place whole, or
// removed; never left behind, not even by a second stop request.
#include "platform/file.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/process.h"
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vlk {
namespace {

using platform::TempFile;
using test::Exists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test::Utf8Path(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Creates a temporary file beside target with content written, or fails the test.
TempFile Written(const std::string& target, const std::string& content) {
  std::error_code ec;
  TempFile temp = TempFile::CreateBeside(target, ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_FALSE(temp.Writer().Write(content.data(), content.size()));
  return temp;
}

TEST(TempFile, KeepPutsTheContentInTheTargetsPlace) {
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "over an existing file" : "a new file");
    TempDir dir;
    if (targetExists) WriteFile(dir / "out.csv", "old content, longer than the new");
    TempFile temp = Written(dir / "out.csv", "new");
    const std::string path = temp.Path();
    // Hidden, in the target's folder, and not the target until kept.
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), dir.Path());
    EXPECT_EQ(std::filesystem::path(path).filename().string().front(), '.');
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(Exists(dir / "out.csv"), targetExists);

    ASSERT_FALSE(temp.Keep(dir / "out.csv"));
    EXPECT_EQ(ReadFile(dir / "out.csv"), "new");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.csv"});
    EXPECT_TRUE(temp.Path().empty());
    EXPECT_FALSE(temp.Discard()) << "nothing is left to discard";
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.csv"});
  }
}

TEST(TempFile, DiscardingLeavesTheTargetAsItWas) {
  enum class Way { Discard, Destructor, MovedOver };
  for (const Way way : {Way::Discard, Way::Destructor, Way::MovedOver}) {
    SCOPED_TRACE(static_cast<int>(way));
    TempDir dir;
    WriteFile(dir / "out.csv", "old");
    {
      TempFile temp = Written(dir / "out.csv", "new");
      // Bigger than the buffer of the others: some of it is on disk already.
      const std::string more(3 * platform::kDefaultBufferSize, 'x');
      ASSERT_FALSE(temp.Writer().Write(more.data(), more.size()));
      if (way == Way::Discard) {
        EXPECT_FALSE(temp.Discard());
      }
      if (way == Way::MovedOver) {
        TempFile other = Written(dir / "out.csv", "other");
        temp = std::move(other);
        EXPECT_TRUE(other.Path().empty());
        EXPECT_EQ(Names(dir.Path()).size(), 2u) << "the first is gone, the second is still there";
      }
    }
    EXPECT_EQ(ReadFile(dir / "out.csv"), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.csv"});
  }
}

TEST(TempFile, RefusesWhatCannotBeReplaced) {
  TempDir dir;
  std::filesystem::create_directory(test::Utf8Path(dir / "folder"));
  std::error_code ec;
  (void)TempFile::CreateBeside(dir / "folder", ec);
  EXPECT_EQ(ec, std::errc::is_a_directory);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"folder"});
  (void)TempFile::CreateBeside(dir / "missing/out.csv", ec);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(TempFile, ReadOnlyTargetIsRefusedAsOpeningItWould) {
#if !defined(_WIN32)
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
#endif
  namespace fs = std::filesystem;
  TempDir dir;
  WriteFile(dir / "locked.csv", "old");
  const fs::path locked = test::Utf8Path(dir / "locked.csv");
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  std::error_code ec;
  TempFile temp = TempFile::CreateBeside(dir / "locked.csv", ec);
  EXPECT_EQ(platform::ErrorText(ec), "Permission denied");
#if !defined(_WIN32)
  // (Wine run by root opens a read-only file for writing all the same.)
  std::error_code openError;
  (void)platform::FileWriter::Create(dir / "locked.csv", openError);
  EXPECT_EQ(ec, openError);
#endif
  EXPECT_TRUE(temp.Path().empty());
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"locked.csv"});
  EXPECT_EQ(ReadFile(dir / "locked.csv"), "old");
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);  // so that it can be cleaned up
}

#if !defined(_WIN32)
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(TempFile, KeepGivesTheFileTheTargetsPermissions) {
  TempDir dir;
  WriteFile(dir / "shared.csv", "old");
  ASSERT_EQ(::chmod((dir / "shared.csv").c_str(), 0640), 0);
  ASSERT_FALSE(Written(dir / "shared.csv", "new").Keep(dir / "shared.csv"));
  EXPECT_EQ(ModeOf(dir / "shared.csv"), 0640u);

  // A new file gets what any new file gets: 0666 less the umask.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_FALSE(Written(dir / "new.csv", "new").Keep(dir / "new.csv"));
  EXPECT_EQ(ModeOf(dir / "new.csv"), 0666u & ~mask);
}

TEST(TempFile, ALinkIsKeptAndItsTargetReplaced) {
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "the link's target exists" : "the link's target does not exist yet");
    TempDir dir;
    std::filesystem::create_directory(test::Utf8Path(dir / "real"));
    if (targetExists) {
      WriteFile(dir / "real/out.csv", "old");
      ASSERT_EQ(::chmod((dir / "real/out.csv").c_str(), 0600), 0);
    }
    // A relative link, through a second one: each is resolved from its own folder.
    ASSERT_EQ(::symlink("real/out.csv", (dir / "hop").c_str()), 0);
    ASSERT_EQ(::symlink("hop", (dir / "link.csv").c_str()), 0);
    TempFile temp = Written(dir / "link.csv", "new");
    EXPECT_EQ(std::filesystem::path(temp.Path()).parent_path().string(), dir / "real")
        << "created beside the file the link ends at";
    ASSERT_FALSE(temp.Keep(dir / "link.csv"));
    EXPECT_TRUE(std::filesystem::is_symlink(test::Utf8Path(dir / "link.csv")));
    EXPECT_EQ(ReadFile(dir / "link.csv"), "new");
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"out.csv"});
    if (targetExists) {
      EXPECT_EQ(ModeOf(dir / "real/out.csv"), 0600u);
    }
  }
}

// The raw status of pid once it ended, sending signal every 20 ms meanwhile
// (at most for 10 s): one that comes while the last is still pending is lost.
std::optional<int> EndWithRequests(pid_t pid, int signal) {
  for (int i = 0; i < 500; ++i) {
    ::kill(pid, signal);
    if (std::optional<int> raw = test::WaitRaw(pid, 20)) return raw;
  }
  ::kill(pid, SIGKILL);
  (void)test::Wait(pid);
  return std::nullopt;
}

TEST(TempFile, ASecondStopRequestLeavesNoTemporaryFile) {
  const struct {
    int first;
    int second;
  } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    TempDir dir;
    int outPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    const pid_t pid = test::Spawn(TEMP_FILE_WRITER_PATH, {"out.csv"}, dir.Path(), -1, outPipe[1], -1);
    ::close(outPipe[1]);
    const auto readLine = [&] {
      std::string line;
      char ch;
      while (::read(outPipe[0], &ch, 1) == 1 && ch != '\n') line += ch;
      return line;
    };
    // The first line comes once the file exists, the second once the first request is in.
    const std::string path = readLine();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Exists(dir / path));
    ASSERT_EQ(::kill(pid, c.first), 0);
    EXPECT_EQ(readLine(), "stopping");
    ::close(outPipe[0]);
    const std::optional<int> raw = EndWithRequests(pid, c.second);
    ASSERT_TRUE(raw) << "the program did not end within 10 s";
    EXPECT_TRUE(WIFSIGNALED(*raw) && WTERMSIG(*raw) == c.second) << "raw status " << *raw;
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{});
  }
}
#endif

}  // namespace
}  // namespace vlk
