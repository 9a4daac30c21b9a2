#include "tests/reliability/table_check.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "conversion/amplitude_text.h"
#include "conversion/conversion_run.h"
#include "conversion/csv_table.h"
#include "conversion/memory_stream.h"
#include "conversion/recording_format.h"
#include "tests/reliability/conversion_check.h"

namespace vlk::test {
namespace {

constexpr std::string_view kPlainHeading = "Secnds since EPOCH,Microseconds,";

// A sweep as stored: its stamp and the amplitude bytes that arrived.
struct StoredSweep {
  std::uint32_t seconds = 0;
  std::uint32_t microseconds = 0;
  std::vector<std::uint8_t> raw;
};

// The sweeps whose time stamp is whole, the last one possibly cut.
std::vector<StoredSweep> Sweeps(std::span<const unsigned char> bytes, std::uint32_t bins) {
  std::vector<StoredSweep> sweeps;
  for (std::size_t at = kHeaderSize; bytes.size() - at >= kTimeStampSize;) {
    StoredSweep s{ReadBigEndian(&bytes[at], 4), ReadBigEndian(&bytes[at + 4], 4), {}};
    at += kTimeStampSize;
    const std::size_t present = std::min<std::size_t>(bins, bytes.size() - at);
    s.raw.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + present));
    at += present;
    sweeps.push_back(std::move(s));
    if (present < bins) break;
  }
  return sweeps;
}

// The heading frequencies of the plain model, as it writes them.
std::vector<std::string> Frequencies(const std::string& plainCsv) {
  std::vector<std::string> texts;
  std::string_view list = std::string_view(plainCsv).substr(0, plainCsv.find("\r\n")).substr(kPlainHeading.size());
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    texts.emplace_back(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return texts;
}

std::uint64_t Number(const std::string& text) {
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The time column(s) of a stamp, through the standard calendar.
std::string TimeText(TimeFormat format, const StoredSweep& s) {
  if (format == TimeFormat::Raw) return std::to_string(s.seconds) + "," + std::to_string(s.microseconds);
  using namespace std::chrono;
  const sys_seconds moment{seconds{std::int64_t{s.seconds} + s.microseconds / 1000000}};
  const auto day = floor<days>(moment);
  const year_month_day date{day};
  const hh_mm_ss time{moment - day};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u%c%02d:%02d:%02d.%06u%s", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), format == TimeFormat::Iso ? 'T' : ' ',
                int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
                s.microseconds % 1000000, format == TimeFormat::Iso ? "Z" : "");
  return text;
}

std::uint32_t Hash(std::span<const unsigned char> bytes) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// A few option sets that matter for these bytes (frequencies: their heading's):
// windows fall on their bins and stamps, and a table is cut into a few parts.
std::vector<CsvOptions> OptionSets(std::span<const unsigned char> bytes, const std::vector<std::string>& frequencies) {
  std::vector<CsvOptions> sets;
  const RecordingHeader header = DecodeHeader(bytes.first<kHeaderSize>());
  const std::vector<StoredSweep> sweeps = Sweeps(bytes, header.binCount);
  std::uint32_t x = Hash(bytes);
  const auto pick = [&x](std::uint32_t n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  };
  for (int set = 0; set < 2; ++set) {
    CsvOptions o;
    o.time = static_cast<TimeFormat>(pick(3));
    o.layout = pick(4) == 0 ? TableLayout::Long : TableLayout::Wide;
    const std::uint64_t every[] = {1, 1, 2, 3, 7};
    o.every = every[pick(5)];
    o.reduce = pick(2) ? Reduction::Max : Reduction::Min;
    if (const std::uint32_t parts = pick(5); parts > 1) {
      o.binsPerPart = std::max<std::uint32_t>(1, (header.binCount + parts - 2) / (parts - 1));
    }
    if (!frequencies.empty() && pick(2)) {
      const std::uint64_t f = Number(frequencies[pick(static_cast<std::uint32_t>(frequencies.size()))]);
      const std::uint64_t g = Number(frequencies[pick(static_cast<std::uint32_t>(frequencies.size()))]);
      o.minHz = std::min(f, g) + pick(2);
      if (pick(2)) o.maxHz = std::max(f, g) - pick(2);
    }
    if (!sweeps.empty() && pick(2)) {
      const auto stamp = [&](const StoredSweep& s) { return std::int64_t{s.seconds} * 1000000 + s.microseconds; };
      const std::int64_t a = stamp(sweeps[pick(static_cast<std::uint32_t>(sweeps.size()))]);
      const std::int64_t b = stamp(sweeps[pick(static_cast<std::uint32_t>(sweeps.size()))]);
      o.fromUs = std::min(a, b) + pick(2);
      if (pick(2)) o.toUs = std::max(a, b) + pick(2);
    }
    // A selection by index, as the viewer exports one, ends included and beyond the recording.
    if (pick(3) == 0) {
      const std::uint32_t a = pick(header.binCount + 2), b = pick(header.binCount + 2);
      o.firstBin = std::min(a, b);
      o.endBin = std::max(a, b) + 1;
      const auto n = static_cast<std::uint32_t>(sweeps.size());
      const std::uint32_t c = pick(n + 2), d = pick(n + 2);
      o.firstSweep = std::min(c, d);
      o.endSweep = std::uint64_t{std::max(c, d)} + 1;
    }
    sets.push_back(o);
  }
  return sets;
}

struct NoEvents final : ConversionEvents {
  void HeaderAccepted(const RecordingHeader&) override {}
  void Finished(const ConversionResult&) override {}
};

std::string Shown(const CsvOptions& o) {
  char text[320];
  std::snprintf(text, sizeof text,
                "time %d layout %d every %llu reduce %d parts %u band %llu..%llu window %lld..%lld"
                " bins [%u, %u) sweeps [%llu, %llu)",
                static_cast<int>(o.time), static_cast<int>(o.layout), static_cast<unsigned long long>(o.every),
                static_cast<int>(o.reduce), o.binsPerPart, static_cast<unsigned long long>(o.minHz),
                static_cast<unsigned long long>(o.maxHz), static_cast<long long>(o.fromUs),
                static_cast<long long>(o.toUs), o.firstBin, o.endBin, static_cast<unsigned long long>(o.firstSweep),
                static_cast<unsigned long long>(o.endSweep));
  return text;
}

// The model of the table of a recording that is not refused, given its plain table.
std::vector<std::string> Model(std::span<const unsigned char> recording, const std::string& plain,
                               const std::vector<std::string>& frequencies, const CsvOptions& options) {
  const RecordingHeader header = DecodeHeader(recording.first<kHeaderSize>());
  const std::uint32_t n = header.binCount;

  std::vector<std::uint32_t> kept;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t f = Number(frequencies[i]);
    if (f >= options.minHz && f <= options.maxHz && i >= options.firstBin && i < options.endBin) kept.push_back(i);
  }
  const bool wide = options.layout == TableLayout::Wide;
  std::vector<std::vector<std::size_t>> parts(1);  // kept positions of each part
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (wide && options.binsPerPart && parts.back().size() == options.binsPerPart) parts.emplace_back();
    parts.back().push_back(k);
  }
  // Tables that differ in nothing from the plain one are the plain one, cut records and all.
  if (options.IsPlain() || (options.time == TimeFormat::Raw && wide && !options.Reduces() && !options.HasTimeWindow() &&
                            !options.HasSweepWindow() && kept.size() == n && n > 0 && parts.size() == 1)) {
    return std::vector<std::string>{plain};
  }

  std::vector<std::string> tables(parts.size());
  const std::string time = options.time == TimeFormat::Raw ? "Secnds since EPOCH,Microseconds" : "Time (UTC)";
  for (std::size_t p = 0; p < parts.size(); ++p) {
    tables[p] = time;
    if (wide) {
      for (const std::size_t k : parts[p]) tables[p] += "," + frequencies[kept[k]];
    } else {
      tables[p] += ",Frequency (Hz),Amplitude";
    }
    tables[p] += "\r\n";
  }
  if ((options.HasFrequencyWindow() || options.HasBinWindow()) && kept.empty()) return tables;

  std::vector<StoredSweep> window;
  std::uint64_t index = 0;
  for (StoredSweep& s : Sweeps(recording, n)) {
    const std::int64_t t = std::int64_t{s.seconds} * 1000000 + s.microseconds;
    const bool selected = index >= options.firstSweep && index < options.endSweep;
    ++index;
    if (t >= options.fromUs && t < options.toUs && selected) window.push_back(std::move(s));
  }
  for (std::size_t first = 0; first < window.size(); first += options.every) {
    const std::size_t end = std::min<std::size_t>(window.size(), first + options.every);
    const std::string stamp = TimeText(options.time, window[first]);
    // The cell of each kept bin: the highest or lowest value among the sweeps that have it.
    std::vector<std::optional<std::string>> cells(kept.size());
    bool complete = true;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      std::optional<std::int32_t> best;
      for (std::size_t s = first; s < end; ++s) {
        if (window[s].raw.size() <= kept[k]) continue;
        const std::int32_t v = ScaledAmplitude(header.ampOffset, header.ampRes, window[s].raw[kept[k]]);
        if (!best || (options.reduce == Reduction::Max ? v > *best : v < *best)) best = v;
      }
      complete = complete && best.has_value();
      if (!best) continue;
      cells[k].emplace();
      FormatAmplitude(*cells[k], AmplitudeValue(*best));
    }
    for (std::size_t p = 0; p < parts.size(); ++p) {
      std::string line = stamp;
      bool any = false;
      for (const std::size_t k : parts[p]) {
        const auto& text = cells[k];
        if (!text) continue;
        any = true;
        if (wide) {
          line += "," + *text;
        } else {
          tables[p] += stamp + "," + frequencies[kept[k]] + "," + *text + "\r\n";
        }
      }
      if (!wide) continue;
      if (complete) {
        tables[p] += line + "\r\n";
      } else if (any) {
        tables[p] += line + ",";  // a cut line: each field followed by ",", no line end
      }
    }
  }
  return tables;
}

}  // namespace

std::optional<std::vector<std::string>> ReferenceTable(std::span<const unsigned char> recording,
                                                       const CsvOptions& options) {
  const std::optional<std::string> plain = ReferenceCsv(recording);
  if (!plain) return std::nullopt;
  return Model(recording, *plain, Frequencies(*plain), options);
}

std::string CheckTables(std::span<const unsigned char> recording) {
  const std::optional<std::string> plain = ReferenceCsv(recording);
  std::vector<CsvOptions> sets;
  std::vector<std::string> frequencies;
  if (plain) {
    frequencies = Frequencies(*plain);
    sets = OptionSets(recording, frequencies);
  } else {
    sets.emplace_back().time = TimeFormat::Iso;  // refused all the same, whatever the table
  }
  for (const CsvOptions& options : sets) {
    std::optional<std::vector<std::string>> expected;
    if (plain) expected = Model(recording, *plain, frequencies, options);
    MemorySource source(recording);
    MemoryTableSink sink;
    NoEvents events;
    const ConversionResult result = ConvertStream(source, sink, events, options);
    const std::string where = " (" + std::to_string(recording.size()) + " bytes; " + Shown(options) + ")";
    if (!expected) {
      if (result.status != ConversionStatus::BadVersion) return "refused input not reported as BadVersion" + where;
      if (!sink.Parts().empty()) return "refused input: an output was started" + where;
      continue;
    }
    if (result.status != ConversionStatus::Converted) return "convertible input not converted" + where;
    if (sink.Parts().size() != expected->size()) {
      return std::to_string(sink.Parts().size()) + " column parts, not " + std::to_string(expected->size()) + where;
    }
    for (std::size_t p = 0; p < expected->size(); ++p) {
      const std::string& got = sink.Parts()[p];
      const std::string& want = (*expected)[p];
      if (got != want) {
        const auto at = static_cast<std::size_t>(std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first -
                                                 got.begin());
        return "part " + std::to_string(p + 1) + " differs from the model at offset " + std::to_string(at) + where +
               ": got \"" + got.substr(at, 60) + "\", want \"" + want.substr(at, 60) + "\"";
      }
    }
  }
  return {};
}

}  // namespace vlk::test
