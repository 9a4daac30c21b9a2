#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include "platform/text.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace vlk::test {

CsvOptions CsvOptionsWith(void (*change)(CsvOptions&)) {
  CsvOptions options;
  change(options);
  return options;
}

gen::GeneratorOptions GeneratorOptionsFor(std::uint32_t bins, std::uint64_t sweeps, std::uint64_t cut) {
  gen::GeneratorOptions o;
  o.bins = bins;
  o.sweeps = sweeps;
  o.cut = cut;
  return o;
}

std::filesystem::path Utf8Path(const std::string& path) {
  return platform::PathFromUtf8(path);
}

std::optional<std::string> FullDiskFile() {
#if defined(_WIN32)
  const char* drive = std::getenv("VLK_FULL_DRIVE");
  if (!drive || !*drive) return std::nullopt;
  // A name of each test's own: tests run side by side on the one full drive.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(drive) + ":\\full-" + (test ? test->name() : "test") + ".csv";
#else
  return "/dev/full";
#endif
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(Utf8Path(path), std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(Utf8Path(path), ec);
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / ("vlktest." + std::to_string(random() % 1000000000));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      const std::u8string text = candidate.u8string();
      m_path.assign(text.begin(), text.end());
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(Utf8Path(m_path), ec);
}

}  // namespace vlk::test
