// Text at the boundary of the operating system: UTF-8 to and from UTF-16, and
// paths from UTF-8 that name the file the text names on every platform.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "tests/support/process.h"
#include "tests/support/test_support.h"

namespace vlk {
namespace {

TEST(Text, Utf8AndUtf16) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"empty", "", u""},
      {"ASCII", "a.csv\r\n", u"a.csv\r\n"},
      {"Japanese", "\xE5\xA4\x89\xE6\x8F\x9B.csv", u"\u5909\u63DB.csv"},
      {"beyond U+FFFF: a surrogate pair", "\xF0\x9F\x93\x88", u"\U0001F4C8"},
      {"the largest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u007F\u07FF\uFFFF\U0010FFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Utf16FromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(platform::Utf8FromUtf16(c.utf16), c.utf8);
#if defined(_WIN32)
    EXPECT_EQ(platform::Utf8FromWide(platform::WideFromUtf8(c.utf8)), c.utf8);
#endif
  }
}

TEST(Text, MalformedTextBecomesReplacementCharacters) {
  const struct {
    const char* name;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a sequence cut short", "a\xE5\xA4", u"a\uFFFD\uFFFD"},
      {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a byte that never starts a character", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Utf16FromUtf8(c.utf8), c.utf16);
  }
  EXPECT_EQ(platform::Utf8FromUtf16(u"a\xD800z"), "a\xEF\xBF\xBDz") << "an unpaired high surrogate";
  EXPECT_EQ(platform::Utf8FromUtf16(u"\xDC00"), "\xEF\xBF\xBD") << "an unpaired low surrogate";
}

TEST(Text, PathsFromUtf8NameTheSameFileAsTheFileLayer) {
  test::TempDir dir;
  const std::string name = "\xE5\xA4\x89\xE6\x8F\x9B \xC3\xA9.csv";  // 変換 é.csv
  const std::filesystem::path path = platform::PathFromUtf8(dir / name);
  EXPECT_EQ(platform::Utf8FromPath(path.filename()), name);
  EXPECT_EQ(platform::Utf8FromPath(path), dir / name);
  test::WriteFile(dir / name, "x");
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  std::error_code ec;
  EXPECT_TRUE(platform::FileReader::Open(platform::Utf8FromPath(path), ec).IsOpen()) << ec.message();
}

// Words of a command line a user pastes into a shell: never running what a file name holds.
TEST(Text, ShellWordsQuoteWhatAShellWouldRead) {
  const struct {
    const char* name;
    std::string text, posix, cmd;
  } cases[] = {
      {"a plain path", "/data/run1.vlk", "/data/run1.vlk", "/data/run1.vlk"},
      {"a Windows path", "C:\\data\\run1.vlk", "'C:\\data\\run1.vlk'", "C:\\data\\run1.vlk"},
      {"a time", "2010-01-01T00:00:10.000000Z", "2010-01-01T00:00:10.000000Z", "2010-01-01T00:00:10.000000Z"},
      {"spaces", "my runs/run 1.vlk", "'my runs/run 1.vlk'", "\"my runs/run 1.vlk\""},
      {"a command substitution", "run$(touch PWNED)`id`.vlk", "'run$(touch PWNED)`id`.vlk'", "\"run$(touch PWNED)`id`.vlk\""},
      {"a single quote", "it's.vlk", "'it'\\''s.vlk'", "\"it's.vlk\""},
      {"cmd's own", "a&b|c<d>e^f(g).vlk", "'a&b|c<d>e^f(g).vlk'", "\"a&b|c<d>e^f(g).vlk\""},
      {"a variable of cmd", "C:\\%PATH%\\x.vlk", "'C:\\%PATH%\\x.vlk'", "\"C:\\\\\"%\"PATH\"%\"\\x.vlk\""},
      {"a folder's backslash before a quote", "C:\\dir\\ x\\", "'C:\\dir\\ x\\'", "\"C:\\dir\\ x\\\\\""},
      {"a double quote", "a\"b", "'a\"b'", "\"a\"\\^\"\"b\""},
      {"Japanese", "\xE5\xA4\x89\xE6\x8F\x9B.vlk", "'\xE5\xA4\x89\xE6\x8F\x9B.vlk'", "\"\xE5\xA4\x89\xE6\x8F\x9B.vlk\""},
      {"empty", "", "''", "\"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::PosixShellWord(c.text), c.posix);
    EXPECT_EQ(platform::CmdWord(c.text), c.cmd);
#if defined(_WIN32)
    EXPECT_EQ(platform::ShellWord(c.text), c.cmd);
#else
    EXPECT_EQ(platform::ShellWord(c.text), c.posix);
    // The shell gives the word back as it was, and runs nothing of it.
    test::TempDir dir;
    const test::Outcome echoed = test::Run("/bin/sh", {"-c", "printf '%s|' " + c.posix}, dir.Path());
    EXPECT_EQ(echoed.status, 0) << echoed.err;
    EXPECT_EQ(echoed.out, c.text + "|");
    EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(dir / "PWNED")));
#endif
  }
}

}  // namespace
}  // namespace vlk
