// Writes the small seed corpus of the fuzz target into a folder:
//   make_corpus tests/reliability/corpus
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/recording_format.h"
#include "tools/vlkgen/samples.h"

namespace {

using Bytes = std::vector<unsigned char>;
using vlk::gen::RecordingBuilder;

RecordingBuilder Header(std::uint32_t version, std::uint32_t bins, std::uint32_t offsetKHz,
                        std::uint32_t resHz, std::uint32_t ampOffset, std::uint32_t ampRes) {
  vlk::RecordingHeader h;
  h.fileVersion = version;
  h.deviceVersion = 1;
  h.frequencyOffsetKHz = offsetKHz;
  h.frequencyResHz = resHz;
  h.binCount = bins;
  h.ampOffset = ampOffset;
  h.ampRes = ampRes;
  return RecordingBuilder(h);
}

// Appends sweeps of pseudo-random amplitudes, one second apart.
RecordingBuilder& Sweeps(RecordingBuilder& recording, std::uint32_t bins, int count, std::uint32_t seed) {
  std::vector<std::uint8_t> raw(bins);
  for (int s = 0; s < count; ++s) {
    for (auto& r : raw) {
      seed = seed * 1103515245u + 12345u;
      r = static_cast<std::uint8_t>(seed >> 16);
    }
    recording.Sweep(1262304000u + static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s) * 250000u, raw);
  }
  return recording;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const auto minus = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  std::vector<std::pair<std::string, Bytes>> seeds;

  seeds.emplace_back("worked", vlk::gen::WorkedRecording());

  auto noBins = Header(3, 0, 2400000, 1000000, 0, 1);
  seeds.emplace_back("no-bins-cut-after-seconds", Sweeps(noBins, 0, 3, 1).Cut(4).Bytes());

  auto wrap = Header(3, 4, 4294968, 0xFFFFFFFFu, 2147483647, 1);
  seeds.emplace_back("wrapping-arithmetic", wrap.Sweep(1, 2, {0, 1, 128, 255}).Bytes());

  auto ties = Header(3, 8, 0, 1, 8192031, minus(-1001));
  seeds.emplace_back("cut-inside-amplitudes", Sweeps(ties, 8, 2, 7).Cut(3).Bytes());

  auto whole = Header(3, 16, 2400000, 250000, minus(-192000), 1000);
  seeds.emplace_back("whole-numbers", Sweeps(whole, 16, 3, 3).Bytes());

  auto wide = Header(3, 64, 100000, 12500, minus(-120000), 250);
  seeds.emplace_back("64-bins", Sweeps(wide, 64, 4, 11).Bytes());

  seeds.emplace_back("header-only", Header(3, 5, 1, 1, 0, 0).Bytes());
  seeds.emplace_back("short-header", Header(3, 5, 1, 1, 0, 0).Cut(14).Bytes());
  seeds.emplace_back("wrong-version", Header(0x03000000u, 2, 1, 1, 0, 1).Bytes());
  seeds.emplace_back("three-bytes", Bytes{0, 0, 0});

  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name + ".vlk";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
