/*
 * Builds archives with ZipWriter through a stdio file and has Python's zipfile read them back, so
 * an independent reader judges names, sizes, dates and contents. The tests share one order of
 * calls: Begin opens an entry and ends the one before, Put adds its bytes, the writer's Finish
 * completes the archive, and the sink's Finish closes the file. That last step has to come before
 * Listing, which reads the file from disk.
 */
#include "compress/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace vlk::compress {
namespace {

// Appends to a file as the archive is written.
class FileOut final : public ByteSink {
 public:
  explicit FileOut(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
  ~FileOut() override {
    if (m_file) std::fclose(m_file);
  }
  std::error_code Start() override { return {}; }
  std::error_code Write(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, m_file) != size) return std::make_error_code(std::errc::io_error);
    return {};
  }
  std::error_code Finish() override {
    // fclose writes out what stdio still holds, so a full disk may show only here, and a failure
    // counts as a write error. Clearing the pointer keeps the destructor from closing the file
    // twice.
    const bool failed = std::fclose(m_file) != 0;
    m_file = nullptr;
    return failed ? std::make_error_code(std::errc::io_error) : std::error_code();
  }

 private:
  std::FILE* m_file;
};

// Python's zipfile lists the archive: each entry's name, size, and its text for the small ones.
std::string Listing(const std::string& path) {
  // A large entry is listed by its size and date alone: Python reads and decodes an entry only
  // below 100 bytes.
  const test::Outcome listed = test::Run(
      "/usr/bin/python3",
      {"-c",
       "import sys, zipfile\n"
       "z = zipfile.ZipFile(sys.argv[1])\n"
       "for i in z.infolist():\n"
       "    print(i.filename, i.file_size, i.date_time, z.read(i).decode() if i.file_size < 100 else '')\n",
       path},
      ".");
  EXPECT_EQ(listed.status, 0) << listed.err;
  return listed.out;
}

TEST(ZipWriter, EntriesReadBackWithTheirDateFixed) {
  test::TempDir dir;
  FileOut out(dir / "a.zip");
  ZipWriter zip(out);
  ASSERT_FALSE(zip.Begin("first.txt"));
  ASSERT_FALSE(zip.Put("hello ", 6));
  ASSERT_FALSE(zip.Put("world", 5));
  ASSERT_FALSE(zip.Begin("folder/empty"));  // ends the first
  ASSERT_FALSE(zip.Begin("\xE6\x97\xA5\xE6\x9C\xAC.xml"));
  ASSERT_FALSE(zip.Put("<a/>", 4));
  ASSERT_FALSE(zip.Finish());
  ASSERT_FALSE(out.Finish());
  EXPECT_EQ(Listing(dir / "a.zip"),
            "first.txt 11 (1980, 1, 1, 0, 0, 0) hello world\n"
            "folder/empty 0 (1980, 1, 1, 0, 0, 0) \n"
            "\xE6\x97\xA5\xE6\x9C\xAC.xml 4 (1980, 1, 1, 0, 0, 0) <a/>\n");
}

// An entry of more than 4 GiB (zeros, which deflate to a thousandth) takes
// Zip64 sizes; the entries before and after it keep theirs.
TEST(ZipWriter, AnEntryPast4GiBHasZip64Sizes) {
  test::TempDir dir;
  FileOut out(dir / "big.zip");
  ZipWriter zip(out);
  ASSERT_FALSE(zip.Begin("before"));
  ASSERT_FALSE(zip.Put("1", 1));
  ASSERT_FALSE(zip.Begin("zeros"));
  const std::vector<char> zeros(std::size_t{1} << 24);
  // 256 full pieces of 16 MiB and a last one of 12345 bytes make 4294979641, past the 4294967295
  // that a 32-bit size can hold.
  const std::uint64_t size = (std::uint64_t{1} << 32) + 12345;
  for (std::uint64_t left = size; left > 0;) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    ASSERT_FALSE(zip.Put(zeros.data(), piece));
    left -= piece;
  }
  ASSERT_FALSE(zip.Begin("after"));
  ASSERT_FALSE(zip.Put("2", 1));
  ASSERT_FALSE(zip.Finish());
  ASSERT_FALSE(out.Finish());
  EXPECT_EQ(Listing(dir / "big.zip"),
            "before 1 (1980, 1, 1, 0, 0, 0) 1\n"
            "zeros " + std::to_string(size) + " (1980, 1, 1, 0, 0, 0) \n"
            "after 1 (1980, 1, 1, 0, 0, 0) 2\n");
}

}  // namespace
}  // namespace vlk::compress
