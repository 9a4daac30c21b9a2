#include "render/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vlk::render {
namespace {

// Serves counting bytes, at most `most` per read, and fails with EIO once `failAt` are served.
class Source final : public ByteSource {
 public:
  Source(std::size_t size, std::size_t failAt, std::size_t most) : m_size(size), m_failAt(failAt), m_most(most) {}
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override {
    ec.clear();
    const std::size_t n = std::min({size, m_most, std::min(m_size, m_failAt) - m_at});
    for (std::size_t i = 0; i < n; ++i) static_cast<unsigned char*>(data)[i] = static_cast<unsigned char>(m_at + i);
    m_at += n;
    if (n < size && m_at == m_failAt) ec = std::make_error_code(std::errc::io_error);
    return n;
  }
  std::optional<std::uint64_t> SizeWhenOpened() const override { return m_size; }

 private:
  std::size_t m_size, m_failAt, m_most, m_at = 0;
};

TEST(ReadAheadSource, GivesTheBytesTheEndAndTheErrorOfItsSource) {
  constexpr std::size_t kPiece = 7;
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t failAt;      // SIZE_MAX: no error
    std::size_t sourceMost;  // the most one read of the source gives
    std::size_t ask;         // bytes the caller asks for at a time
  } cases[] = {
      {"empty", 0, SIZE_MAX, 100, 5},
      {"one piece exactly", kPiece, SIZE_MAX, 100, 5},
      {"pieces exactly, asked in larger reads", 3 * kPiece, SIZE_MAX, 100, 64},
      {"a part piece at the end, asked by the byte", 3 * kPiece + 2, SIZE_MAX, 100, 1},
      {"short reads of the source", 40, SIZE_MAX, 3, 6},
      {"an error in the first piece", 40, 4, 100, 3},
      {"an error at a piece's end", 40, 2 * kPiece, 100, 5},
      {"an error after short reads", 40, 25, 2, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Source source(c.size, c.failAt, c.sourceMost);
    ReadAheadSource ahead(source, kPiece);
    EXPECT_EQ(ahead.SizeWhenOpened(), std::optional<std::uint64_t>(c.size));
    std::vector<unsigned char> got;
    std::error_code ec;
    for (;;) {
      std::vector<unsigned char> part(c.ask);
      const std::size_t n = ahead.Read(part.data(), part.size(), ec);
      got.insert(got.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
      if (n < c.ask) break;
      ASSERT_FALSE(ec);
    }
    const std::size_t served = std::min(c.size, c.failAt);
    ASSERT_EQ(got.size(), served);
    for (std::size_t i = 0; i < served; ++i) ASSERT_EQ(got[i], static_cast<unsigned char>(i)) << i;
    const std::error_code expected =
        c.failAt <= c.size ? std::make_error_code(std::errc::io_error) : std::error_code{};
    EXPECT_EQ(ec, expected);
    // A read after the end ends the same way.
    unsigned char more[4];
    std::error_code again;
    EXPECT_EQ(ahead.Read(more, sizeof more, again), 0u);
    EXPECT_EQ(again, expected);
  }
}

TEST(ReadAheadSource, EndsWhileItsSourceStillHasBytes) {
  Source source(1000, SIZE_MAX, 100);
  {
    ReadAheadSource ahead(source, 16);
    unsigned char first[3];
    std::error_code ec;
    EXPECT_EQ(ahead.Read(first, sizeof first, ec), sizeof first);
  }  // the destructor ends the thread without reading the rest
  SUCCEED();
}

}  // namespace
}  // namespace vlk::render
