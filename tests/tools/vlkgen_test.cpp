#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <optional>
#include <string>
#include <vector>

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

#if defined(_WIN32)
TEST(Vlkgen, AStopEndsItByTheSignalKeepingWhatItWrote) {
  GTEST_SKIP() << "needs POSIX signals and a pipe left unread";
}
#else
// Stopped while it waits on a pipe nobody reads: it ends by the signal, as a
// shell loop needs to see it (the shell shows 130, 143 or 129), says nothing,
// and what it wrote is the recording's beginning.
TEST(Vlkgen, AStopEndsItByTheSignalKeepingWhatItWrote) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vlk::test::TempDir dir;
    int outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    const pid_t pid = vlk::test::Spawn(VLKGEN_PATH, {"--bins", "1024", "--sweeps", "1000000", "-"}, dir.Path(), -1,
                                       outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    pollfd written{outPipe[0], POLLIN, 0};
    EXPECT_EQ(::poll(&written, 1, 10000), 1) << "nothing reached the pipe";  // then it fills and vlkgen waits
    ASSERT_EQ(::kill(pid, c.signal), 0);
    const std::optional<int> raw = vlk::test::WaitRaw(pid, 10000);
    if (!raw) {
      ::kill(pid, SIGKILL);
      (void)vlk::test::Wait(pid);
    }
    const std::string out = vlk::test::ReadAll(outPipe[0]);
    const std::string err = vlk::test::ReadAll(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ASSERT_TRUE(raw) << "vlkgen did not end within 10 s of the stop signal";
    EXPECT_TRUE(WIFSIGNALED(*raw) && WTERMSIG(*raw) == c.signal) << "raw status " << *raw;
    EXPECT_EQ(err, "");
    vlk::gen::GeneratorOptions options;
    options.bins = 1024;
    options.sweeps = 1000000;
    vlk::gen::RecordingGenerator generator(options);
    std::vector<char> expected(out.size());
    std::error_code ec;
    expected.resize(generator.Read(expected.data(), expected.size(), ec));
    ASSERT_GT(out.size(), 0u);
    EXPECT_EQ(out, std::string(expected.begin(), expected.end()));
  }
}
#endif

}  // namespace
