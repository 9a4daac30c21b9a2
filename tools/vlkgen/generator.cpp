#include "tools/vlkgen/generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vlk::gen {
namespace {

// Raw level of the noise floor; with the default scale it reads -100.
constexpr int kFloor = 40;
// Distinct noise samples; each sweep starts at a random place among them.
constexpr std::size_t kNoiseSamples = 1u << 16;

std::uint64_t SplitMix(std::uint64_t& state) noexcept {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A uniform number in [0, 1).
double Uniform(std::uint64_t& state) noexcept {
  return static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53;
}

double Between(std::uint64_t& state, double low, double high) noexcept {
  return low + (high - low) * Uniform(state);
}

// Roughly normal with standard deviation 1: the sum of four uniform numbers, centred.
double Gaussish(std::uint64_t& state) noexcept {
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += Uniform(state);
  return (sum - 2.0) * 1.7320508075688772;  // the sum's deviation is sqrt(4/12)
}

std::uint32_t StoredBins(std::uint32_t bins) noexcept { return bins & 0xFFFFu; }

}  // namespace

// One signal on the band: a peak that may drift, switch on and off and flicker.
struct RecordingGenerator::Carrier {
  double center = 0;       // bin position at sweep 0
  double drift = 0;        // bins per sweep
  std::uint64_t onSweeps = 0;   // 0: always on
  std::uint64_t offSweeps = 0;
  std::uint64_t phase = 0;
  int flicker = 0;         // largest random change of the height per sweep, in raw steps
  std::vector<unsigned char> profile;  // raw level at offsets -half..half from the centre
};

RecordingHeader MakeHeader(const GeneratorOptions& options) noexcept {
  RecordingHeader header;
  header.fileVersion = options.versionField;
  header.deviceVersion = options.deviceVersion & 0xFFFFu;
  header.frequencyOffsetKHz = options.startKHz;
  header.frequencyResHz = options.resHz;
  header.binCount = StoredBins(options.bins);
  header.ampOffset = static_cast<std::uint32_t>(options.ampOffset);
  header.ampRes = static_cast<std::uint32_t>(options.ampStep);
  return header;
}

std::uint64_t RecordingSize(const GeneratorOptions& options) noexcept {
  const std::uint64_t full =
      kHeaderSize + options.sweeps * (kTimeStampSize + StoredBins(options.bins));
  return options.cut >= full ? 0 : full - options.cut;
}

RecordingGenerator::RecordingGenerator(const GeneratorOptions& options)
    : m_options(options), m_total(RecordingSize(options)), m_record(kHeaderSize) {
  m_options.bins = StoredBins(options.bins);
  std::array<unsigned char, kHeaderSize> header{};
  EncodeHeader(MakeHeader(m_options), header);
  std::memcpy(m_record.data(), header.data(), header.size());

  m_rng = options.seed ^ 0x766C6B67656E0001ull;
  const std::uint32_t bins = m_options.bins;
  if (bins == 0) return;

  // The floor: noise around kFloor plus a gentle ripple across the band, in
  // one table read at a random offset per sweep, so a sweep costs a copy.
  m_noise.resize(kNoiseSamples + bins);
  const double ripplePhase = Between(m_rng, 0, 6.283185307179586);
  const double ripplePeriod = Between(m_rng, 0.3, 1.2) * bins;
  for (std::size_t i = 0; i < m_noise.size(); ++i) {
    const double noise = std::clamp(Gaussish(m_rng) * 3.0, -14.0, 14.0);
    m_noise[i] = static_cast<unsigned char>(kFloor + std::lround(noise));
  }
  m_ripple.resize(bins);
  for (std::uint32_t i = 0; i < bins; ++i) {
    const double r = 3.0 + 3.0 * std::sin(ripplePhase + 6.283185307179586 * i / ripplePeriod);
    m_ripple[i] = static_cast<unsigned char>(std::lround(r));
  }

  // Two steady narrow carriers, a wide flat-topped channel, a drifting one and one that switches.
  const double span = bins;
  auto addCarrier = [&](double width, double height, double sharpness) -> Carrier& {
    Carrier& c = m_carriers.emplace_back();
    c.center = Between(m_rng, 0, span);
    width = std::max(0.5, std::min(width, span / 8));
    const long half = std::lround(std::ceil(width * (sharpness > 2 ? 1.8 : 3.5)));
    for (long d = -half; d <= half; ++d) {
      const double x = std::abs(static_cast<double>(d)) / width;
      const double level = kFloor + height * std::exp(-0.5 * std::pow(x, sharpness));
      c.profile.push_back(static_cast<unsigned char>(std::clamp(std::lround(level), 0L, 250L)));
    }
    c.flicker = 2;
    return c;
  };
  addCarrier(Between(m_rng, 0.6, 1.5), Between(m_rng, 70, 110), 2);
  addCarrier(Between(m_rng, 0.8, 2.5), Between(m_rng, 40, 80), 2);
  addCarrier(span / Between(m_rng, 20, 40), Between(m_rng, 25, 45), 6).flicker = 4;
  addCarrier(Between(m_rng, 1.0, 3.0), Between(m_rng, 50, 90), 2).drift =
      Between(m_rng, 0.05, 0.5) * (Uniform(m_rng) < 0.5 ? -1 : 1);
  Carrier& burst = addCarrier(Between(m_rng, 2.0, 6.0), Between(m_rng, 45, 85), 2);
  burst.onSweeps = 20 + SplitMix(m_rng) % 100;
  burst.offSweeps = 20 + SplitMix(m_rng) % 200;
  burst.phase = SplitMix(m_rng) % (burst.onSweeps + burst.offSweeps);
}

RecordingGenerator::~RecordingGenerator() = default;

void RecordingGenerator::MakeSweep() {
  const std::uint32_t bins = m_options.bins;
  m_record.resize(kTimeStampSize + bins);
  const std::uint64_t time =
      m_options.startTime * 1000000u + m_sweep * m_options.intervalUs;
  WriteBigEndian(m_record.data(), static_cast<std::uint32_t>(time / 1000000u), 4);
  WriteBigEndian(m_record.data() + 4, static_cast<std::uint32_t>(time % 1000000u), 4);

  unsigned char* row = m_record.data() + kTimeStampSize;
  if (bins > 0) {
    const std::uint64_t draw = SplitMix(m_rng);
    const unsigned char* noise = m_noise.data() + (draw % kNoiseSamples);
    for (std::uint32_t i = 0; i < bins; ++i) row[i] = static_cast<unsigned char>(noise[i] + m_ripple[i]);

    for (const Carrier& c : m_carriers) {
      if (c.onSweeps && (m_sweep + c.phase) % (c.onSweeps + c.offSweeps) >= c.onSweeps) continue;
      double center = std::fmod(c.center + c.drift * static_cast<double>(m_sweep), bins);
      if (center < 0) center += bins;
      const long half = static_cast<long>(c.profile.size() / 2);
      const long middle = std::lround(center);
      const int flick = static_cast<int>(SplitMix(m_rng) % static_cast<unsigned>(2 * c.flicker + 1)) - c.flicker;
      for (long d = -half; d <= half; ++d) {
        const long bin = middle + d;
        if (bin < 0 || bin >= static_cast<long>(bins)) continue;
        const int level = c.profile[static_cast<std::size_t>(d + half)] + flick + (row[bin] - kFloor) / 2;
        const auto value = static_cast<unsigned char>(std::clamp(level, 0, 255));
        row[bin] = std::max(row[bin], value);
      }
    }
  }
  m_recordPos = 0;
  ++m_sweep;
}

std::size_t RecordingGenerator::Read(void* data, std::size_t size, std::error_code& ec) {
  ec.clear();
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size && m_served < m_total) {
    if (m_recordPos == m_record.size()) MakeSweep();
    const std::uint64_t left = m_total - m_served;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::min(size - done, m_record.size() - m_recordPos), left));
    std::memcpy(out + done, m_record.data() + m_recordPos, n);
    m_recordPos += n;
    m_served += n;
    done += n;
  }
  return done;
}

std::vector<unsigned char> GenerateRecording(const GeneratorOptions& options) {
  RecordingGenerator generator(options);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(generator.Remaining()));
  std::error_code ec;
  bytes.resize(generator.Read(bytes.data(), bytes.size(), ec));
  return bytes;
}

}  // namespace vlk::gen
