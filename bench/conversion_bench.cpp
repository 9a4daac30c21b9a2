// Throughput of the amplitude formatter and of the conversion run in memory
// (no file system involved: the ceiling the real run can reach).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "app/converter.h"
#include "conversion/amplitude_text.h"
#include "conversion/csv_table.h"
#include "conversion/memory_stream.h"
#include "conversion/recording_format.h"
#include "tools/vlkgen/samples.h"

namespace {

// Counts the bytes it is given and keeps none.
class CountingSink final : public vlk::ByteSink {
 public:
  std::error_code Start() override { return {}; }
  std::error_code Write(const char*, std::size_t size) override {
    bytes += size;
    return {};
  }
  std::error_code Finish() override { return {}; }
  std::uint64_t bytes = 0;
};

class QuietHost final : public vlk::ConversionHost {
 public:
  void AppendLog(const std::string&) override {}
  void Alert(const std::string&) override {}
};

std::vector<unsigned char> Recording(std::uint32_t bins, std::uint32_t sweeps) {
  vlk::RecordingHeader h{3, 1, 2400000, 100000, bins, static_cast<std::uint32_t>(-120000), 333};
  vlk::gen::RecordingBuilder builder(h);
  std::mt19937 random(7);
  std::vector<std::uint8_t> raw(bins);
  for (std::uint32_t s = 0; s < sweeps; ++s) {
    for (auto& r : raw) r = static_cast<std::uint8_t>(random());
    builder.Sweep(1700000000 + s, s * 1000 % 1000000, raw);
  }
  return builder.Bytes();
}

void BM_FormatAmplitude(benchmark::State& state) {
  char out[48];
  std::int32_t v = -120000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vlk::FormatAmplitude(out, vlk::AmplitudeValue(v)));
    v = v > 0 ? -120000 : v + 333;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatAmplitude);

void BM_ConvertInMemory(benchmark::State& state) {
  const auto bins = static_cast<std::uint32_t>(state.range(0));
  const std::vector<unsigned char> recording = Recording(bins, 2000);
  QuietHost host;
  std::uint64_t csvBytes = 0;
  for (auto _ : state) {
    vlk::MemorySource source(recording);
    CountingSink sink;
    vlk::ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host);
    csvBytes += sink.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(csvBytes));
  state.SetLabel("bytes = CSV written");
}
BENCHMARK(BM_ConvertInMemory)->Arg(16)->Arg(1024)->Arg(65535)->Unit(benchmark::kMillisecond);

// The table options in memory, 1024 bins: 0 plain through the table entry,
// 1 ISO time, 2 a band of all bins but the first, 3 a time window of every
// sweep, 4 groups of 10 by max, 5 groups of 10 by mean, 6 the long layout.
void BM_ConvertTableInMemory(benchmark::State& state) {
  const std::vector<unsigned char> recording = Recording(1024, 2000);
  vlk::CsvOptions options;
  const char* const labels[] = {"plain", "iso time", "band", "time window", "every 10 max", "every 10 mean", "long"};
  switch (state.range(0)) {
    case 1: options.time = vlk::TimeFormat::Iso; break;
    case 2: options.minHz = 2400100000; break;
    case 3: options.fromUs = 0; break;
    case 4: options.every = 10; break;
    case 5: options.every = 10, options.reduce = vlk::Reduction::Mean; break;
    case 6: options.layout = vlk::TableLayout::Long; break;
    default: break;
  }
  QuietHost host;
  std::uint64_t inputBytes = 0;
  for (auto _ : state) {
    vlk::MemorySource source(recording);
    CountingSink sink;
    vlk::ConvertRecording(source, sink, {"in.vlk", "out.csv"}, host, options);
    inputBytes += recording.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(inputBytes));
  state.SetLabel(std::string(labels[state.range(0)]) + "; bytes = recording read");
}
BENCHMARK(BM_ConvertTableInMemory)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
