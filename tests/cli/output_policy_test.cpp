// The output policy as users meet it: the same outputs given to vlk2csv and
// vlk2png, run as real programs, are refused, followed or kept alike.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "cli/vlk2csv.h"
#include "cli/vlk2png.h"
#include "platform/file.h"
#include "tests/support/decoded_png.h"
#include "tests/support/process.h"
#include "tools/vlkgen/generator.h"

namespace {

using vlk::test::DecodePng;
using vlk::test::Exists;
using vlk::test::ReadFile;
using vlk::test::TempDir;
using vlk::test::WriteFile;

namespace fs = std::filesystem;

// A program and what a good output of it looks like.
struct Program {
  const char* name;
  std::string path;
  std::function<bool(const std::string&)> written;  // true for bytes the program wrote for the worked example
  const char* standardOutputName;                   // how its failures name "-o -"
};

const Program kPrograms[] = {
    {"vlk2csv", VLK2CSV_PATH, [](const std::string& bytes) { return bytes == vlk::test::kWorkedCsv; }, "-"},
    {"vlk2png", VLK2PNG_PATH, [](const std::string& bytes) { return !DecodePng(bytes).pixels.empty(); },
     "standard output"},
};

std::string Worked() {
  const auto bytes = vlk::test::WorkedRecording();
  return std::string(bytes.begin(), bytes.end());
}

// What a program run on descriptors left: its status and what it said.
struct Result {
  int status = -1;
  std::string err;
};

// Runs program in cwd with standard input and output on the given descriptors
// (-1: /dev/null); a program that hangs (reading an input that never ends) is killed.
Result RunOn(const Program& program, const std::vector<std::string>& args, const std::string& cwd, int in = -1,
             int out = -1) {
  TempDir errors;
  const int err = ::open((errors / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = vlk::test::Spawn(program.path, args, cwd, in, out, err);
  ::close(err);
  Result result;
  const std::optional<int> raw = vlk::test::WaitRaw(pid, 30000);
  if (!raw) {
    ::kill(pid, SIGKILL);
    vlk::test::Wait(pid);
    ADD_FAILURE() << program.name << " still ran: it read before checking its output";
  } else {
    result.status = WIFEXITED(*raw) ? WEXITSTATUS(*raw) : 128 + WTERMSIG(*raw);
  }
  result.err = ReadFile(errors / "err");
  return result;
}

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// True when writing into a file of mode 0444 or a folder of mode 0555 fails here
// (not so for root, whom permissions do not bind).
bool PermissionsBind() {
  TempDir dir;
  WriteFile(dir / "probe", "");
  ::chmod((dir / "probe").c_str(), 0444);
  const int fd = ::open((dir / "probe").c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd < 0;
}

// Outputs given by name: each case builds its folder, runs both programs alike
// and looks at what is left.
TEST(OutputPolicy, SameCasesThroughBothPrograms) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> setUp;
    std::vector<std::string> args;
    int status;
    std::string named;   // the file or folder the failure names ("" on success)
    std::string reason;  // why
    std::function<void(const TempDir&, const Program&)> check;
  };
  const std::string worked = Worked();
  std::string version2 = worked;
  version2[3] = 2;
  const Case cases[] = {
      {"the output is the input", {}, {"in.vlk", "-o", "./in.vlk"}, 1, "./in.vlk",
       "The output is the same file as the input",
       [&](const TempDir& dir, const Program&) { EXPECT_EQ(ReadFile(dir / "in.vlk"), worked); }},
      {"the output is a recording", [&](const TempDir& dir) { WriteFile(dir / "keep.vlk", worked + "tail"); },
       {"in.vlk", "-o", "keep.vlk"}, 1, "keep.vlk", "The file is a VLK recording, which a CSV never replaces",
       [&](const TempDir& dir, const Program&) { EXPECT_EQ(ReadFile(dir / "keep.vlk"), worked + "tail"); }},
      {"a dangling link gets its target",
       [](const TempDir& dir) { ASSERT_EQ(::symlink("new.out", (dir / "dl.out").c_str()), 0); },
       {"in.vlk", "-o", "dl.out"}, 0, "", "",
       [](const TempDir& dir, const Program& program) {
         EXPECT_TRUE(fs::is_symlink(dir / "dl.out"));
         EXPECT_TRUE(program.written(ReadFile(dir / "new.out")));
         EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"dl.out", "in.vlk", "new.out"}));
       }},
      {"a link to a file: the link stays, its target is written with its mode",
       [](const TempDir& dir) {
         WriteFile(dir / "target.out", "old");
         ::chmod((dir / "target.out").c_str(), 0640);
         ASSERT_EQ(::symlink("target.out", (dir / "link.out").c_str()), 0);
       },
       {"in.vlk", "-o", "link.out"}, 0, "", "",
       [](const TempDir& dir, const Program& program) {
         EXPECT_TRUE(fs::is_symlink(dir / "link.out"));
         EXPECT_TRUE(program.written(ReadFile(dir / "target.out")));
         struct stat st {};
         ASSERT_EQ(::stat((dir / "target.out").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0640u);
         EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"in.vlk", "link.out", "target.out"}));
       }},
      {"a missing folder is named", {}, {"in.vlk", "-o", "missing/x.out"}, 1, "missing", "No such file or directory",
       [](const TempDir& dir, const Program&) { EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"in.vlk"}); }},
      {"a file for a folder is named", {}, {"in.vlk", "-o", "in.vlk/x.out"}, 1, "in.vlk", "Not a directory", {}},
      {"a refused recording through a dangling link leaves nothing",
       [&](const TempDir& dir) {
         WriteFile(dir / "v2.vlk", version2);
         ASSERT_EQ(::symlink("target.out", (dir / "dl.out").c_str()), 0);
       },
       {"v2.vlk", "-o", "dl.out"}, 1, "v2.vlk", "The file version is 2, not 3",
       [](const TempDir& dir, const Program&) {
         EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"dl.out", "in.vlk", "v2.vlk"}));
       }},
  };
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + ": " + c.what);
      TempDir dir;
      WriteFile(dir / "in.vlk", worked);
      if (c.setUp) c.setUp(dir);
      std::vector<std::string> args{"-q"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result r = RunOn(program, args, dir.Path());
      EXPECT_EQ(r.status, c.status) << r.err;
      if (c.named.empty()) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_NE(r.err.find(" " + c.named + ": " + c.reason + "\n"), std::string::npos) << r.err;
      }
      if (c.check) c.check(dir, program);
    }
  }
}

// The folder is looked at before a byte of the recording is read: standard
// input that never ends would hold a program that read first.
TEST(OutputPolicy, TheFolderIsCheckedBeforeTheRecordingIsRead) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const Result r = RunOn(program, {"-", "-o", "missing/x.out"}, dir.Path(), pipe[0]);
    ::close(pipe[0]);
    ::close(pipe[1]);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" missing: No such file or directory\n"), std::string::npos) << r.err;
  }
}

// Refusals that only bind a user other than root.
TEST(OutputPolicy, ReadOnlyFilesAndFoldersAreRefused) {
  if (!PermissionsBind()) GTEST_SKIP() << "running as root: file modes do not refuse a write here";
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    WriteFile(dir / "in.vlk", Worked());
    WriteFile(dir / "ro.out", "old");
    ::chmod((dir / "ro.out").c_str(), 0444);
    fs::create_directory(dir / "closed");
    ::chmod((dir / "closed").c_str(), 0555);
    Result r = RunOn(program, {"in.vlk", "-o", "ro.out"}, dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" ro.out: Permission denied\n"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "ro.out"), "old");
    r = RunOn(program, {"in.vlk", "-o", "closed/x.out"}, dir.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" closed: Permission denied\n"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "closed"));
    ::chmod((dir / "closed").c_str(), 0755);
  }
}

// Standard output given by a name of it is written where the shell put it,
// never emptied: "-o /dev/stdout >> log" appends, "{ echo title; ... } > f" keeps the title.
TEST(OutputPolicy, NamesOfStandardOutputWriteThroughIt) {
  const std::string worked = Worked();
  for (const Program& program : kPrograms) {
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
      for (const bool append : {true, false}) {
        SCOPED_TRACE(std::string(program.name) + " -o " + name + (append ? " >> log" : " after a title"));
        TempDir dir;
        WriteFile(dir / "in.vlk", worked);
        WriteFile(dir / "log", "previous\n");
        const int out = ::open((dir / "log").c_str(),
                               O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC));
        ASSERT_GE(out, 0);
        if (!append) {
          ASSERT_EQ(::write(out, "title\n", 6), 6);
        }
        const Result r = RunOn(program, {"-q", "in.vlk", "-o", name}, dir.Path(), -1, out);
        if (!append) {
          ASSERT_EQ(::write(out, "end\n", 4), 4);
        }
        ::close(out);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string log = ReadFile(dir / "log");
        const std::string before = append ? "previous\n" : "title\n";
        const std::string after = append ? "" : "end\n";
        ASSERT_GE(log.size(), before.size() + after.size());
        EXPECT_EQ(log.substr(0, before.size()), before);
        EXPECT_EQ(log.substr(log.size() - after.size()), after);
        EXPECT_TRUE(program.written(log.substr(before.size(), log.size() - before.size() - after.size())));
        EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"in.vlk", "log"}));
      }
    }
  }
}

// Runs a shell command line in cwd, "$0" being program (so that redirections are the shell's own).
vlk::test::Outcome Shell(const std::string& program, const std::string& line, const std::string& cwd) {
  return vlk::test::Run("/bin/sh", {"-c", line, program}, cwd);
}

// Any spelling of a stream the shell opened, and any link to its file, is
// written through that stream: an appended file keeps what it held.
TEST(OutputPolicy, EverySpellingOfAnOpenStreamAppends) {
  struct Case {
    const char* name;
    const char* redirection;
  };
  const Case cases[] = {
      {"//dev/stdout", ">> log"},           {"/dev/./stdout", ">> log"},  {"/dev/../dev/stdout", ">> log"},
      {"/dev/fd//1", ">> log"},             {"/proc/thread-self/fd/1", ">> log"},
      {"/proc/self/fd/../fd/1", ">> log"},  {"/dev/stderr", "2>> log"},   {"/dev/fd/2", "2>> log"},
      {"/dev/fd/3", "3>> log"},             {"/proc/self/fd/3", "3>> log"},
      {"link-to-log", ">> log"},            {"link-to-log", "2>> log"},
  };
  const std::string worked = Worked();
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program.name) + " -o " + c.name + " " + c.redirection);
      TempDir dir;
      WriteFile(dir / "in.vlk", worked);
      WriteFile(dir / "log", "previous\n");
      ASSERT_EQ(::symlink("log", (dir / "link-to-log").c_str()), 0);
      const auto r = Shell(program.path, std::string("\"$0\" -q in.vlk -o ") + c.name + " " + c.redirection, dir.Path());
      EXPECT_EQ(r.status, 0) << r.err;
      const std::string log = ReadFile(dir / "log");
      ASSERT_GE(log.size(), 9u);
      EXPECT_EQ(log.substr(0, 9), "previous\n");
      EXPECT_TRUE(program.written(log.substr(9)));
      EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{"in.vlk", "link-to-log", "log"}));
    }
  }
}

// A standard output that was closed swallows nothing: the null device put in
// its place keeps later files off descriptor 1, and "-" is refused as cat refuses it.
TEST(OutputPolicy, AClosedStandardOutputIsRefused) {
  struct Case {
    std::string program;
    std::string line;
    std::string named;
  };
  const Case cases[] = {
      {VLK2CSV_PATH, "\"$0\" -q in.vlk -o - >&-", " -: "},
      {VLK2CSV_PATH, "\"$0\" -q in.vlk -o /dev/stdout >&-", " /dev/stdout: "},
      {VLK2CSV_PATH, "\"$0\" -q in.vlk -o /dev/null >&-", ""},
      {VLK2PNG_PATH, "\"$0\" -q in.vlk -o - >&-", " standard output: "},
      {VLK2PNG_PATH, "\"$0\" -q in.vlk -o /dev/fd/1 >&-", " /dev/fd/1: "},
      {VLKGEN_PATH, "\"$0\" --bins 3 --sweeps 2 - >&-", " -: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " (" + c.program + ")");
    TempDir dir;
    WriteFile(dir / "in.vlk", Worked());
    const auto r = Shell(c.program, c.line, dir.Path());
    if (c.named.empty()) {
      // A file named by the user is still written, though the null device stands in for descriptor 1.
      EXPECT_EQ(r.status, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.named + "Bad file descriptor\n"), std::string::npos) << r.err;
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"in.vlk"});
  }
}

// Standard output redirected onto the input ("-o - >> in.vlk") is refused and the input stays whole.
TEST(OutputPolicy, StandardOutputAppendedOntoTheInputIsRefused) {
  const std::string worked = Worked();
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    WriteFile(dir / "in.vlk", worked);
    const int out = ::open((dir / "in.vlk").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(out, 0);
    const Result r = RunOn(program, {"-q", "in.vlk", "-o", "-"}, dir.Path(), -1, out);
    ::close(out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string(" ") + program.standardOutputName +
                         ": The output is the same file as the input\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(dir / "in.vlk"), worked);
  }
}

// --sync: every output reaches the disk before the program calls it written
// (the file, and for an image the folder that took its new name), and a sync
// that fails is a failed output naming the file with the disk's reason; without
// it nothing is synced. Run in this process, where the file layer's fault hook
// plays the disk.
TEST(OutputPolicy, SyncedOutputsSayWhatTheDiskSaid) {
  struct SyncFault final : vlk::platform::IoFaultHook {
    int error = 0;
    int syncs = 0;
    std::optional<vlk::platform::IoFault> Before(vlk::platform::IoCall call, std::size_t) override {
      if (call != vlk::platform::IoCall::Sync) return std::nullopt;
      ++syncs;
      if (error == 0) return std::nullopt;
      return vlk::platform::IoFault{.error = error, .limit = std::nullopt};
    }
  };
  const struct {
    const char* what;
    int (*main)(int, char**);
    std::vector<std::string> args;  // in the test's folder
    int error;                      // the disk's answer to a sync
    int status;
    int syncs;
    std::string err;  // within standard error
    const char* kept;  // a file that must be there afterwards, or none
  } cases[] = {
      {"vlk2csv without --sync", vlk::cli::Main, {"in.vlk", "-o", "out.csv"}, EIO, 0, 0, "", "out.csv"},
      {"vlk2csv --sync", vlk::cli::Main, {"--sync", "in.vlk", "-o", "out.csv"}, 0, 0, 1, "", "out.csv"},
      {"vlk2csv --sync, the disk fails", vlk::cli::Main, {"--sync", "in.vlk", "-o", "out.csv"}, EIO, 1, 1,
       "out.csv: Input/output error\n", nullptr},
      {"vlk2csv --sync, split, the disk fails", vlk::cli::Main,
       {"--sync", "--split-rows", "1", "in.vlk", "-o", "parts.csv"}, EIO, 1, 1, "parts-001.csv: Input/output error\n",
       nullptr},
      {"vlk2csv --sync, a workbook", vlk::cli::Main, {"--sync", "in.vlk", "-o", "out.xlsx"}, 0, 0, 2, "", "out.xlsx"},
      {"vlk2csv --sync, a workbook, the disk fails", vlk::cli::Main, {"--sync", "in.vlk", "-o", "out.xlsx"}, EIO, 1, 1,
       "out.xlsx: Input/output error\n", nullptr},
      {"vlk2png without --sync", vlk::cli::png::Main, {"in.vlk", "-o", "out.png"}, EIO, 0, 0, "", "out.png"},
      {"vlk2png --sync", vlk::cli::png::Main, {"--sync", "in.vlk", "-o", "out.png"}, 0, 0, 2, "", "out.png"},
      {"vlk2png --sync, the disk fails", vlk::cli::png::Main, {"--sync", "in.vlk", "-o", "out.png"}, ENOSPC, 1, 1,
       "out.png: No space left on device\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "in.vlk", Worked());
    std::vector<std::string> args{"program", "-q"};
    for (const std::string& a : c.args) {
      const bool file = a.ends_with(".vlk") || a.ends_with(".csv") || a.ends_with(".png") || a.ends_with(".xlsx");
      args.push_back(file ? dir / a : a);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    SyncFault fault;
    fault.error = c.error;
    vlk::platform::IoFaultHook* previous = vlk::platform::SetIoFaultHook(&fault);
    ::testing::internal::CaptureStderr();
    const int status = c.main(static_cast<int>(args.size()), argv.data());
    const std::string err = ::testing::internal::GetCapturedStderr();
    vlk::platform::SetIoFaultHook(previous);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_EQ(fault.syncs, c.syncs);
    if (c.err.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
    if (c.kept) {
      EXPECT_TRUE(Exists(dir / c.kept));
    } else {
      for (const char* whole : {"out.png", "out.xlsx"}) {
        EXPECT_FALSE(Exists(dir / whole)) << whole << ": a file the disk may not hold took the place of the old one";
      }
    }
  }
}

// Two quick stop requests end vlk2png at once; the image being written leaves
// no temporary file behind, and no image.
TEST(OutputPolicy, TwoQuickStopsLeaveNoTemporaryImage) {
  TempDir dir;
  const auto bytes = vlk::gen::GenerateRecording(vlk::test::GeneratorOptionsFor(4000, 20000));
  WriteFile(dir / "big.vlk", std::string(bytes.begin(), bytes.end()));
  const pid_t pid = vlk::test::Spawn(VLK2PNG_PATH, {"-q", "big.vlk", "-o", "big.png"}, dir.Path(), -1, -1, -1);
  // The temporary image is made before the recording is read; once it is there, stop twice.
  bool seen = false;
  for (int waited = 0; waited < 30000 && !seen; waited += 5) {
    seen = Files(dir.Path()).size() > 1;
    if (!seen) ::usleep(5000);
  }
  EXPECT_TRUE(seen) << "no temporary image appeared";
  ::kill(pid, SIGINT);
  ::kill(pid, SIGINT);
  const int status = vlk::test::Wait(pid);
  EXPECT_EQ(status, 128 + SIGINT);
  EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"big.vlk"});
}

}  // namespace
