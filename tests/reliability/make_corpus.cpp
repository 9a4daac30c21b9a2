// Writes the small seed corpus of the fuzz target into a folder:
//   make_corpus tests/reliability/corpus
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/recording_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Header(std::uint32_t version, std::uint32_t bins, std::uint32_t offsetKHz, std::uint32_t resHz,
             std::uint32_t ampOffset, std::uint32_t ampRes) {
  vlk::RecordingHeader h;
  h.fileVersion = version;
  h.deviceVersion = 1;
  h.frequencyOffsetKHz = offsetKHz;
  h.frequencyResHz = resHz;
  h.binCount = bins;
  h.ampOffset = ampOffset;
  h.ampRes = ampRes;
  Bytes bytes(vlk::kHeaderSize);
  vlk::EncodeHeader(h, std::span<unsigned char, vlk::kHeaderSize>(bytes.data(), vlk::kHeaderSize));
  return bytes;
}

void Field(Bytes& bytes, std::uint32_t value, std::size_t n) {
  bytes.resize(bytes.size() + n);
  vlk::WriteBigEndian(bytes.data() + bytes.size() - n, value, n);
}

// Appends sweeps of pseudo-random amplitudes, one second apart.
void Sweeps(Bytes& bytes, std::uint32_t bins, int count, std::uint32_t seed) {
  for (int s = 0; s < count; ++s) {
    Field(bytes, 1262304000u + static_cast<std::uint32_t>(s), 4);
    Field(bytes, static_cast<std::uint32_t>(s) * 250000u, 4);
    for (std::uint32_t i = 0; i < bins; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes.push_back(static_cast<unsigned char>(seed >> 16));
    }
  }
}

Bytes Cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  const auto minus = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  std::vector<std::pair<std::string, Bytes>> seeds;

  Bytes worked = Header(3, 3, 2400000, 500000, minus(-110000), 100);
  Field(worked, 1262304000, 4), Field(worked, 123456, 4);
  worked.insert(worked.end(), {0, 100, 255});
  Field(worked, 1262304001, 4), Field(worked, 999999, 4);
  worked.insert(worked.end(), {1, 2, 3});
  seeds.emplace_back("worked", worked);

  Bytes noBins = Header(3, 0, 2400000, 1000000, 0, 1);
  Sweeps(noBins, 0, 3, 1);
  seeds.emplace_back("no-bins-cut-after-seconds", Cut(noBins, 4));

  Bytes wrap = Header(3, 4, 4294968, 0xFFFFFFFFu, 2147483647, 1);
  wrap.insert(wrap.end(), {0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 128, 255});
  seeds.emplace_back("wrapping-arithmetic", wrap);

  Bytes ties = Header(3, 8, 0, 1, 8192031, minus(-1001));
  Sweeps(ties, 8, 2, 7);
  seeds.emplace_back("cut-inside-amplitudes", Cut(ties, 3));

  Bytes whole = Header(3, 16, 2400000, 250000, minus(-192000), 1000);
  Sweeps(whole, 16, 3, 3);
  seeds.emplace_back("whole-numbers", whole);

  Bytes wide = Header(3, 64, 100000, 12500, minus(-120000), 250);
  Sweeps(wide, 64, 4, 11);
  seeds.emplace_back("64-bins", wide);

  seeds.emplace_back("header-only", Header(3, 5, 1, 1, 0, 0));
  seeds.emplace_back("short-header", Cut(Header(3, 5, 1, 1, 0, 0), 14));
  seeds.emplace_back("wrong-version", Header(0x03000000u, 2, 1, 1, 0, 1));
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
