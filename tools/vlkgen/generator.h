// Synthetic VLK recordings: a noisy floor and a few carriers, for demos, tests
// and benchmarks. Generated on demand, so any length streams in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <vector>

#include "conversion/byte_stream.h"
#include "conversion/recording_format.h"

namespace vlk::gen {

// What to generate.
struct GeneratorOptions {
  std::uint32_t bins = 1024;                 // binCount (0..65535)
  std::uint64_t sweeps = 1000;               // number of sweep records
  std::uint32_t startKHz = 2400000;          // frequencyOffsetKHz
  std::uint32_t resHz = 100000;              // frequencyResHz
  std::int32_t ampOffset = -120000;          // thousandths at raw 0
  std::int32_t ampStep = 500;                // thousandths per raw step
  std::uint64_t seed = 1;                    // same seed, same bytes
  std::uint64_t intervalUs = 100000;         // time between sweeps
  std::uint64_t startTime = 1262304000;      // seconds since the epoch of the first sweep
  std::uint64_t cut = 0;                     // bytes dropped from the end of the file
  std::uint32_t versionField = kSupportedVersion;  // fileVersion as written
  std::uint32_t deviceVersion = 1;           // deviceVersion
};

// The header the options describe.
RecordingHeader MakeHeader(const GeneratorOptions& options) noexcept;

// Size in bytes of the recording the options describe (after the cut).
std::uint64_t RecordingSize(const GeneratorOptions& options) noexcept;

// A recording made while it is read: header, then one sweep after another.
class RecordingGenerator final : public ByteSource {
 public:
  // Prepares the recording; bins above 65535 are taken modulo 2^16, as the header stores them.
  explicit RecordingGenerator(const GeneratorOptions& options);
  ~RecordingGenerator() override;
  RecordingGenerator(const RecordingGenerator&) = delete;
  RecordingGenerator& operator=(const RecordingGenerator&) = delete;

  // Serves up to size further bytes of the recording; fewer only at its end.
  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override;
  // Bytes still to come.
  std::uint64_t Remaining() const noexcept { return m_total - m_served; }

 private:
  struct Carrier;
  void MakeSweep();

  GeneratorOptions m_options;
  std::uint64_t m_total = 0;
  std::uint64_t m_served = 0;
  std::vector<unsigned char> m_record;  // the header first, then the current sweep
  std::size_t m_recordPos = 0;
  std::uint64_t m_sweep = 0;            // index of the next sweep to make
  std::uint64_t m_rng = 0;
  std::vector<unsigned char> m_noise;   // floor plus noise, read at a random offset per sweep
  std::vector<unsigned char> m_ripple;  // slow change of the floor across the band
  std::vector<Carrier> m_carriers;
};

// The whole recording in memory; for tests.
std::vector<unsigned char> GenerateRecording(const GeneratorOptions& options);

}  // namespace vlk::gen
