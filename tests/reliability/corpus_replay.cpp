// Replays every file of the given folders (the fuzzing corpus and the inputs
// that once failed) through the checks of the fuzz target, without libFuzzer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/reliability/conversion_check.h"
#include "tests/reliability/table_check.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg(argv[i]);
    if (fs::is_directory(arg)) {
      for (const auto& entry : fs::directory_iterator(arg)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
          files.push_back(entry.path());
        }
      }
    } else {
      files.push_back(arg);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "corpus_replay: no inputs found\n");
    return 2;
  }
  int failed = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", file.string().c_str());
      ++failed;
      continue;
    }
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    std::string fault = vlk::test::CheckConversion(bytes);
    if (fault.empty()) fault = vlk::test::CheckTables(bytes);
    if (!fault.empty()) {
      std::fprintf(stderr, "%s: %s\n", file.string().c_str(), fault.c_str());
      ++failed;
    }
  }
  std::printf("corpus_replay: %zu inputs, %d failed\n", files.size(), failed);
  return failed ? 1 : 0;
}
