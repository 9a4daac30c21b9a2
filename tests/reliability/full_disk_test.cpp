// A real full disk: a small tmpfs, filled up, as the output's file system.
// Needs root with CAP_SYS_ADMIN (as in CI); skipped where mounting is refused.
#include <gtest/gtest.h>

#if defined(_WIN32)

// Mounting needs Linux; under Wine the runs onto a full drive are in the app
// and cli suites (tools/test-windows.sh lends Wine a full one).
TEST(FullDisk, ConvertingOntoAFullDiskIsReportedAndLeavesTheInputAlone) {
  GTEST_SKIP() << "mounts a small tmpfs: Linux only";
}

#else

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/converter.h"
#include "tests/support/test_support.h"
#include "resources/string_table.h"

namespace vlk::test {
namespace {

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    m_mountPoint = m_dir / "disk";
    ASSERT_EQ(::mkdir(m_mountPoint.c_str(), 0755), 0) << std::strerror(errno);
    if (::mount("tmpfs", m_mountPoint.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                   << "); the full-disk test needs root with CAP_SYS_ADMIN";
    }
    m_mounted = true;
  }
  void TearDown() override {
    if (m_mounted) {
      EXPECT_EQ(::umount2(m_mountPoint.c_str(), MNT_DETACH), 0) << std::strerror(errno);
    }
  }

  // Fills the disk to the last byte, then frees `room` bytes of it.
  void Fill(std::size_t room) {
    const std::string filler = m_mountPoint + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> block(4096, 'f');
    off_t size = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) break;
      size += n;
    }
    EXPECT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(room)), 0) << std::strerror(errno);
    ::close(fd);
  }

  std::string Path(const std::string& name) const { return m_mountPoint + "/" + name; }

  TempDir m_dir;
  std::string m_mountPoint;
  bool m_mounted = false;
};

// 64 bins x 200 sweeps: about 100 KB of CSV, more than any room left below.
std::string LargeRecording() {
  RecordingHeader header = WorkedHeader();
  header.binCount = 64;
  RecordingBuilder builder(header);
  std::vector<std::uint8_t> raw(64);
  for (std::uint32_t s = 0; s < 200; ++s) {
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(s * 31 + i * 7);
    builder.Sweep(1262304000 + s, s, raw);
  }
  return {builder.Bytes().begin(), builder.Bytes().end()};
}

TEST_F(FullDisk, ConvertingOntoAFullDiskIsReportedAndLeavesTheInputAlone) {
  const std::string recording = LargeRecording();
  const std::string in = m_dir / "in.vlk";  // outside the small disk
  WriteFile(in, recording);
  struct Case {
    const char* name;
    std::size_t room;       // bytes left free on the disk
    std::size_t oldOutput;  // size of an output already there, 0 for none
  };
  const Case cases[] = {
      {"no room at all", 0, 0},
      {"room for a part of the CSV", 16 * 1024, 0},
      {"an old output whose space is freed first", 0, 8 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Path("out.csv");
    ::unlink(out.c_str());
    if (c.oldOutput) WriteFile(out, std::string(c.oldOutput, 'o'));
    Fill(c.room);
    RecordingHost host;
    const ConversionResult r = RunConversion(in, out, host);
    EXPECT_EQ(r.status, ConversionStatus::WriteFailed);
    EXPECT_EQ(host.alerts,
              std::vector<std::string>{AlertText(IDS_CREATE_FAILED, out, "No space left on device")});
    EXPECT_EQ(host.log.size(), 7u) << "no success text";
    EXPECT_EQ(ReadFile(in), recording) << "the input was changed";
    EXPECT_LT(ReadFile(out).size(), 100 * 1024u);
    ::unlink(Path("filler").c_str());
  }
}

TEST_F(FullDisk, ARefusedRecordingLeavesTheOldOutputOnAFullDisk) {
  const std::string in = m_dir / "short.vlk";
  std::string recording = LargeRecording();
  recording.resize(20);  // the header is cut short
  WriteFile(in, recording);
  const std::string out = Path("out.csv");
  WriteFile(out, "yesterday's table\r\n");
  Fill(0);
  RecordingHost host;
  EXPECT_EQ(RunConversion(in, out, host).status, ConversionStatus::BadVersion);
  EXPECT_EQ(ReadFile(out), "yesterday's table\r\n");
}

}  // namespace
}  // namespace vlk::test

#endif
