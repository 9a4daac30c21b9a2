// The file layer: buffered reading and writing, emptying only on request,
// and reading and writing as separate types.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/test_support.h"

namespace vlk {
namespace {

using platform::FileReader;
using platform::FileWriter;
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
  (void)FileReader::Open(dir / "first", lockError);
  EXPECT_EQ(lockError, platform::FileErrc::InUse) << "a second opener is refused while the first holds it";
  ASSERT_FALSE(reader.Close());
  (void)FileReader::Open(dir / "first", lockError);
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

}  // namespace
}  // namespace vlk
