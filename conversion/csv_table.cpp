#include "conversion/csv_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/amplitude_scale.h"
#include "conversion/amplitude_text.h"
#include "conversion/csv_writer.h"
#include "conversion/power_mean.h"
#include "conversion/recording_format.h"
#include "conversion/sweep_reader.h"
#include "conversion/utc_time.h"

namespace vlk {
namespace {

using detail::CsvWriter;
using detail::PutCells;

constexpr std::string_view kRawTimeHeading = "Secnds since EPOCH,Microseconds";
constexpr std::string_view kUtcTimeHeading = "Time (UTC)";
constexpr std::string_view kLongHeadingTail = ",Frequency (Hz),Amplitude";
// Longest time text with its separator: a UTC text and ",", or two 10-digit fields and ",".
constexpr std::size_t kMaxTimeText = UtcTimeText::kMaxLength + 1;
// Bytes reserved for a frequency with its separator (20 digits and ","): texts
// are copied as whole slots, like the amplitudes' (see AmplitudeTable).
constexpr std::size_t kFrequencySlot = 24;
// The longest piece of a heading: the time titles and the long layout's.
constexpr std::size_t kLongestHeadingPiece = kRawTimeHeading.size() + kLongHeadingTail.size() + 2;
// Levels of a bin's sweeps that lie further below the loudest level of the
// recording than this are summed by a slower way that cannot underflow.
constexpr double kNarrowSpan = 3000.0;

// One part of a table sink, as a byte sink for one writer.
class PartSink final : public ByteSink {
 public:
  PartSink(TableSink& table, std::size_t part, bool finishesTable)
      : m_table(table), m_part(part), m_finishesTable(finishesTable) {}
  std::error_code Start() override { return {}; }
  std::error_code Write(const char* data, std::size_t size) override {
    return m_table.Write(m_part, data, size);
  }
  std::error_code Finish() override { return m_finishesTable ? m_table.Finish() : std::error_code(); }

 private:
  TableSink& m_table;
  std::size_t m_part;
  bool m_finishesTable;
};

// Which bins the table keeps, and how its columns fall into parts.
struct TablePlan {
  std::vector<std::uint32_t> kept;                    // bin indices, ascending
  std::vector<std::pair<std::size_t, std::size_t>> parts;  // [begin, end) of kept positions
  bool plain = false;  // the table is the plain one: its fast path writes it

  TablePlan(const RecordingHeader& header, const CsvOptions& options) {
    for (std::uint32_t i = 0; i < header.binCount; ++i) {
      const std::uint64_t f = header.ColumnFrequency(i);
      if (f >= options.minHz && f <= options.maxHz && i >= options.firstBin && i < options.endBin) kept.push_back(i);
    }
    const std::size_t size = kept.size();
    const std::size_t width = options.binsPerPart && options.layout == TableLayout::Wide
                                  ? std::size_t{options.binsPerPart}
                                  : std::max<std::size_t>(size, 1);
    for (std::size_t begin = 0; begin < size || parts.empty(); begin += width) {
      parts.emplace_back(begin, std::min(size, begin + width));
    }
    // A recording without bins gets proper lines (times only) rather than the
    // plain table's one run-together line, as soon as any option is asked for.
    plain = options.IsPlain() ||
            (options.time == TimeFormat::Raw && options.layout == TableLayout::Wide && !options.Reduces() &&
            !options.HasTimeWindow() && !options.HasSweepWindow() && size == header.binCount && size > 0 &&
            parts.size() == 1);
  }
};

char* PutUnsigned(char* p, std::uint32_t value) { return std::to_chars(p, p + 10, value).ptr; }
char* PutUnsigned(char* p, std::uint64_t value) { return std::to_chars(p, p + 20, value).ptr; }

// Writes the two raw time columns of a sweep, each followed by ",".
char* PutRawTime(char* p, const SweepTime& time) {
  p = PutUnsigned(p, time.seconds);
  *p++ = ',';
  p = PutUnsigned(p, time.microseconds);
  *p++ = ',';
  return p;
}

// Writes what a record cut short by the end of the input holds: each whole
// field, each followed by ",", and no line end.
char* PutCutRecord(char* p, const Sweep& cut, const AmplitudeTable& table) {
  const std::uint32_t timeFields = cut.Part().timeFields;
  if (timeFields == 0) return p;
  p = PutUnsigned(p, cut.time.seconds);
  *p++ = ',';
  if (timeFields == 1) return p;
  p = PutUnsigned(p, cut.time.microseconds);
  *p++ = ',';
  return PutCells(p, cut.ranks.data(), cut.ranks.size(), table);
}

// Writes the plain table (the heading, one line per record, a cut record's
// whole fields) into an output already started, finishes it and reports how
// the run ended: the fast path of the conversion.
ConversionResult WritePlainTable(SweepReader& reader, ByteSink& out, bool writeBehind, ConversionEvents& events,
                                 ConversionResult result) {
  const RecordingHeader& header = result.header;
  const std::uint32_t binCount = header.binCount;
  const AmplitudeTable table(header.ampOffset, header.ampRes);
  // Longest line: two 10-digit time fields, N cells of at most 13 chars, each
  // with its separator, CR LF; plus a slot's width, as cells are copied whole
  // slots. It also holds any heading cell (15 digits and ",").
  const std::size_t longestLine =
      2 * 11 + binCount * (kMaxAmplitudeText + 1) + 2 + AmplitudeTable::kSlot;
  detail::WriteBehind behind;
  CsvWriter writer(out, longestLine, std::size_t{1} << 20, writeBehind ? &behind : nullptr);

  char* p = writer.Reserve();
  p = std::copy(kRawTimeHeading.begin(), kRawTimeHeading.end(), p);
  *p++ = ',';
  writer.Commit(p);
  for (std::uint32_t i = 0; i < binCount; ++i) {
    p = writer.Reserve();
    p = PutUnsigned(p, header.ColumnFrequency(i));
    if (i + 1 != binCount) *p++ = ',';
    writer.Commit(p);
  }
  p = writer.Reserve();
  *p++ = '\r';
  *p++ = '\n';
  writer.Commit(p);

  while (!writer.Failed()) {
    const Sweep* sweep = reader.Next();
    if (!sweep) break;
    p = PutRawTime(writer.Reserve(), sweep->time);
    p = PutCells(p, sweep->ranks.data(), binCount, table);
    if (binCount > 0) {
      p[-1] = '\r';
      *p++ = '\n';
    }
    writer.Commit(p);
  }
  // What was written behind the reading failed before the reading ended.
  const bool writeFailedFirst = bool(writer.Drain());
  // The end of the input (or a read error) may cut a record: every whole field before it is kept.
  const Sweep* cut = reader.CutSweep();
  if (cut && !writer.Failed()) writer.Commit(PutCutRecord(writer.Reserve(), *cut, table));
  result.sweepsKept = reader.Sweeps() + (cut && cut->HasTime() ? 1 : 0);
  result.binsKept = binCount;

  std::error_code writeError = writer.Flush();
  const std::error_code finishError = out.Finish();
  if (!writeError) writeError = finishError;
  result.bytesWritten = writer.Written();
  return detail::EndRun(events, result, reader, writeError, writeFailedFirst);
}

// Writes the time column(s) of a sweep, each followed by ",".
class TimeColumns {
 public:
  explicit TimeColumns(TimeFormat format)
      : m_raw(format == TimeFormat::Raw), m_utc(format == TimeFormat::Iso ? 'T' : ' ', format == TimeFormat::Iso) {}
  char* Put(char* p, const SweepTime& time) {
    if (m_raw) return PutRawTime(p, time);
    p = m_utc.Put(p, time.seconds, time.microseconds);
    *p++ = ',';
    return p;
  }

 private:
  bool m_raw;
  UtcTimeText m_utc;
};

// Combines the sweeps of a group, bin by bin, over the kept bins.
class Reducer {
 public:
  Reducer(Reduction how, const AmplitudeScale& scale, std::size_t keptCount) : m_how(how), m_scale(scale) {
    if (how != Reduction::Mean) {
      // Ranks follow the amplitudes, which the scale may order any way (a
      // negative step, a wrap): the cell of the highest rank is the maximum.
      m_best.resize(keptCount);
      return;
    }
    for (unsigned raw = 0; raw < 256; ++raw) {
      const std::uint8_t rank = scale.Rank(static_cast<std::uint8_t>(raw));
      m_level[raw] = static_cast<double>(scale.Value(rank));
      m_power[raw] = scale.RelativePower(rank);
    }
    m_top = scale.Highest();
    m_narrow = static_cast<double>(scale.Highest()) - static_cast<double>(scale.Lowest()) <= kNarrowSpan;
    if (m_narrow) {
      m_sum.resize(keptCount);
    } else {
      m_peakSum.resize(keptCount);
    }
  }

  // Adds one sweep's amplitudes of the first `present` kept bins; first starts a group.
  void Add(const unsigned char* amplitudes, const std::vector<std::uint32_t>& kept, std::size_t present,
           bool first) {
    switch (m_how) {
      case Reduction::Max:
      case Reduction::Min: {
        // Locals: stores of bytes may alias anything, members would be reloaded at every cell.
        const std::uint8_t* rank = m_scale.RankTable();
        const std::uint32_t* bins = kept.data();
        std::uint8_t* best = m_best.data();
        if (first) {
          for (std::size_t k = 0; k < present; ++k) best[k] = rank[amplitudes[bins[k]]];
        } else if (m_how == Reduction::Max) {
          for (std::size_t k = 0; k < present; ++k) best[k] = std::max(best[k], rank[amplitudes[bins[k]]]);
        } else {
          for (std::size_t k = 0; k < present; ++k) best[k] = std::min(best[k], rank[amplitudes[bins[k]]]);
        }
        break;
      }
      case Reduction::Mean:
        if (m_narrow) {
          const double* power = m_power.data();
          const std::uint32_t* bins = kept.data();
          double* sum = m_sum.data();
          for (std::size_t k = 0; k < present; ++k) sum[k] = (first ? 0.0 : sum[k]) + power[amplitudes[bins[k]]];
        } else {
          // A running sum relative to the bin's own peak, rescaled when the peak rises.
          for (std::size_t k = 0; k < present; ++k) {
            const double level = m_level[amplitudes[kept[k]]];
            if (first) {
              m_peakSum[k].Start(level);
            } else {
              m_peakSum[k].Add(level);
            }
          }
        }
        break;
    }
  }

  // The raw byte whose cell is the group's maximum or minimum of kept bin k.
  std::uint8_t Raw(std::size_t k) const { return m_scale.RawOfRank(m_best[k]); }
  // The level of the mean power of kept bin k over n sweeps.
  double Level(std::size_t k, std::uint64_t n) const {
    if (m_narrow) return MeanPowerLevel(m_top, m_sum[k] / static_cast<double>(n));
    return MeanPowerLevel(m_peakSum[k].peak, m_peakSum[k].sum / static_cast<double>(n));
  }

 private:
  Reduction m_how;
  AmplitudeScale m_scale;
  std::array<double, 256> m_level{};  // the amplitude of each raw byte
  std::array<double, 256> m_power{};  // the relative power of each raw byte
  bool m_narrow = true;
  double m_top = 0;
  std::vector<std::uint8_t> m_best;
  std::vector<double> m_sum;             // narrow scales: powers relative to the scale's top
  std::vector<PeakPowerSum> m_peakSum;  // wide scales: powers relative to each bin's peak
};

// One run of the table conversion after the header has been accepted.
class TableRun {
 public:
  TableRun(SweepReader& reader, TableSink& out, ConversionEvents& events, const CsvOptions& options,
           const TablePlan& plan, ConversionResult result)
      : m_reader(reader),
        m_out(out),
        m_events(events),
        m_options(options),
        m_kept(plan.kept),
        m_result(result),
        m_table(result.header.ampOffset, result.header.ampRes),
        m_time(options.time),
        m_reducer(options.reduce, AmplitudeScale(result.header.ampOffset, result.header.ampRes), plan.kept.size()),
        m_skipAll((options.HasFrequencyWindow() || options.HasBinWindow()) && plan.kept.empty()) {
    const bool wide = options.layout == TableLayout::Wide;
    for (const auto& [begin, end] : plan.parts) {
      Part part{begin, end, 0, true, std::make_unique<PartSink>(out, m_parts.size(), false), nullptr};
      if (end > begin) {
        part.firstBin = m_kept[begin];
        part.contiguous = m_kept[end - 1] - m_kept[begin] == end - 1 - begin;
      }
      // Time and frequency texts, like cells, are copied as whole slots.
      const std::size_t longest =
          kMaxTimeText + 2 + AmplitudeTable::kSlot +
          (wide ? (end - begin) * (kMaxAmplitudeText + 1) : kFrequencySlot + kMaxAmplitudeText + 1);
      // The parts share one chunk's worth of memory, so that many narrow parts cost no more than one.
      part.writer = std::make_unique<CsvWriter>(*part.sink, std::max(longest, kLongestHeadingPiece),
                                                (std::size_t{1} << 20) / plan.parts.size(),
                                                out.WritesMayRunBehind() ? &m_behind : nullptr);
      m_parts.push_back(std::move(part));
    }
    m_frequencies.resize(m_kept.size());
    m_frequencyLength.resize(m_kept.size());
    for (std::size_t k = 0; k < m_kept.size(); ++k) {
      char* text = m_frequencies[k].data();
      char* end = std::to_chars(text, text + kFrequencySlot, result.header.ColumnFrequency(m_kept[k])).ptr;
      *end++ = ',';
      m_frequencyLength[k] = static_cast<std::uint8_t>(end - text);
    }
  }

  ConversionResult Run() {
    WriteHeadings();
    while (!WriteError()) {
      const vlk::Sweep* sweep = m_reader.Next();
      if (!sweep) break;
      Take(*sweep);
    }
    // What was written behind the reading failed before the reading ended.
    bool writeFailedFirst = false;
    for (Part& part : m_parts) writeFailedFirst = bool(part.writer->Drain()) || writeFailedFirst;
    // A record unread for a stop is not cut: the table ends with the last whole sweep.
    const vlk::Sweep* cut = m_reader.CutSweep();
    // A sweep without its whole time stamp has no place in a window or a group.
    if (cut && cut->HasTime() && !WriteError()) Take(*cut);
    if (m_inGroup > 0 && !WriteError()) WriteGroup();
    m_result.binsKept = static_cast<std::uint32_t>(m_kept.size());
    std::size_t widest = 0;
    for (const Part& part : m_parts) widest = std::max(widest, part.end - part.begin);
    m_result.tableColumns = (m_options.time == TimeFormat::Raw ? 2u : 1u) +
                            (m_options.layout == TableLayout::Long ? 2u : std::uint64_t{widest});

    std::error_code writeError;
    for (Part& part : m_parts) {
      const std::error_code partError = part.writer->Flush();
      if (!writeError) writeError = partError;
      m_result.bytesWritten += part.writer->Written();
    }
    const std::error_code finishError = m_out.Finish();
    if (!writeError) writeError = finishError;
    return detail::EndRun(m_events, m_result, m_reader, writeError, writeFailedFirst);
  }

 private:
  struct Part {
    std::size_t begin, end;  // kept positions
    std::uint32_t firstBin;  // the bin of the first of them
    bool contiguous;         // its bins follow one another
    std::unique_ptr<PartSink> sink;
    std::unique_ptr<CsvWriter> writer;
  };

  bool WriteError() const {
    return std::any_of(m_parts.begin(), m_parts.end(), [](const Part& p) { return p.writer->Failed(); });
  }

  static char* Put(char* p, std::string_view text) { return std::copy(text.begin(), text.end(), p); }

  std::string_view Frequency(std::size_t k) const { return {m_frequencies[k].data(), m_frequencyLength[k]}; }

  void WriteHeadings() {
    const std::string_view time = m_options.time == TimeFormat::Raw ? kRawTimeHeading : kUtcTimeHeading;
    for (Part& part : m_parts) {
      CsvWriter& writer = *part.writer;
      char* p = Put(writer.Reserve(), time);
      if (m_options.layout == TableLayout::Long) {
        p = Put(p, kLongHeadingTail);
      } else {
        for (std::size_t k = part.begin; k < part.end; ++k) {
          writer.Commit(p);
          p = writer.Reserve();
          *p++ = ',';
          const std::string_view f = Frequency(k);
          p = Put(p, f.substr(0, f.size() - 1));
        }
      }
      *p++ = '\r';
      *p++ = '\n';
      writer.Commit(p);
    }
  }

  // Takes one sweep, whole or a cut one with its whole time stamp.
  void Take(const vlk::Sweep& sweep) {
    const SweepTime time = sweep.time;
    const std::int64_t t = SweepTimeUs(time);
    const std::uint64_t index = m_sweepIndex++;
    if (t < m_options.fromUs || t >= m_options.toUs || m_skipAll) return;
    if (index < m_options.firstSweep || index >= m_options.endSweep) return;
    ++m_result.sweepsKept;
    const std::size_t present =
        !sweep.cut ? m_kept.size()
                   : static_cast<std::size_t>(std::lower_bound(m_kept.begin(), m_kept.end(), sweep.ranks.size()) -
                                              m_kept.begin());
    const unsigned char* amplitudes = sweep.ranks.data();
    if (!m_options.Reduces()) {
      if (m_options.layout == TableLayout::Wide) {
        WriteRawSweep(time, amplitudes, present);
      } else {
        WriteSweep(time, present, [&](std::size_t k, char* p) { return m_table.PutCell(p, amplitudes[m_kept[k]]); });
      }
      return;
    }
    const bool first = m_inGroup == 0;
    if (first) {
      m_groupTime = time;
      m_groupWhole = 0;
      m_groupCutPresent = 0;
    }
    m_reducer.Add(amplitudes, m_kept, present, first);
    ++m_inGroup;
    if (!sweep.cut) {
      ++m_groupWhole;
    } else {
      m_groupCutPresent = present;
    }
    if (m_inGroup == m_options.every) WriteGroup();
  }

  void WriteGroup() {
    // A group that is only a cut sweep has the cells of that sweep; any whole sweep gives all.
    const std::size_t present = m_groupWhole > 0 ? m_kept.size() : m_groupCutPresent;
    if (m_options.reduce == Reduction::Mean) {
      WriteSweep(m_groupTime, present, [&](std::size_t k, char* p) {
        const std::uint64_t n = m_groupWhole + (k < m_groupCutPresent ? 1 : 0);
        p += FormatLevel(p, m_reducer.Level(k, n));
        *p++ = ',';
        return p;
      });
    } else {
      WriteSweep(m_groupTime, present, [&](std::size_t k, char* p) { return m_table.PutCell(p, m_reducer.Raw(k)); });
    }
    m_inGroup = 0;
  }

  // Writes the line of one sweep, not reduced, in the wide layout: the plain
  // conversion's loop wherever the kept bins of a part follow one another.
  void WriteRawSweep(const SweepTime& time, const unsigned char* amplitudes, std::size_t present) {
    char timeText[kMaxTimeText];
    const auto timeLength = static_cast<std::size_t>(m_time.Put(timeText, time) - timeText);
    const bool complete = present == m_kept.size();
    if (complete || present > 0) ++m_result.tableLines;
    const std::uint32_t* bins = m_kept.data();
    for (Part& part : m_parts) {
      const std::size_t end = std::min(part.end, present);
      // A cut sweep leaves out the parts none of whose cells arrived.
      if (!complete && end <= part.begin) continue;
      char* p = part.writer->Reserve();
      std::memcpy(p, timeText, kMaxTimeText);
      p += timeLength;
      if (part.contiguous) {
        p = PutCells(p, amplitudes + part.firstBin, end - part.begin, m_table);
      } else {
        for (std::size_t k = part.begin; k < end; ++k) p = m_table.PutCell(p, amplitudes[bins[k]]);
      }
      if (complete) {
        p[-1] = '\r';
        *p++ = '\n';
      }
      part.writer->Commit(p);
    }
  }

  // Writes the line(s) of one sweep or group whose first `present` kept bins
  // have a cell; cell(k, p) writes the cell of kept bin k and its ",".
  template <class Cell>
  void WriteSweep(const SweepTime& time, std::size_t present, Cell cell) {
    char timeText[kMaxTimeText];
    const std::string_view timeView(timeText, static_cast<std::size_t>(m_time.Put(timeText, time) - timeText));
    const bool complete = present == m_kept.size();
    if (m_options.layout == TableLayout::Long) {
      m_result.tableLines += present;
      CsvWriter& writer = *m_parts.front().writer;
      for (std::size_t k = 0; k < present; ++k) {
        // Whole slots: fixed-size copies beat copying exactly the text.
        char* p = writer.Reserve();
        std::memcpy(p, timeText, kMaxTimeText);
        p += timeView.size();
        std::memcpy(p, m_frequencies[k].data(), kFrequencySlot);
        p += m_frequencyLength[k];
        p = cell(k, p);
        p[-1] = '\r';
        *p++ = '\n';
        writer.Commit(p);
      }
      return;
    }
    // The first part has a line whenever any part has one.
    if (complete || present > 0) ++m_result.tableLines;
    for (Part& part : m_parts) {
      const std::size_t end = std::min(part.end, present);
      // A cut sweep leaves out the parts none of whose cells arrived.
      if (!complete && end <= part.begin) continue;
      char* p = Put(part.writer->Reserve(), timeView);
      for (std::size_t k = part.begin; k < end; ++k) p = cell(k, p);
      if (complete) {
        p[-1] = '\r';
        *p++ = '\n';
      }
      part.writer->Commit(p);
    }
  }

  SweepReader& m_reader;
  TableSink& m_out;
  ConversionEvents& m_events;
  const CsvOptions& m_options;
  const std::vector<std::uint32_t>& m_kept;
  ConversionResult m_result;
  AmplitudeTable m_table;
  TimeColumns m_time;
  Reducer m_reducer;
  bool m_skipAll;  // a frequency window that keeps no bin: the heading only
  std::uint64_t m_sweepIndex = 0;  // the index of the next sweep in the recording
  detail::WriteBehind m_behind;  // before the parts: it outlives their writers
  std::vector<Part> m_parts;
  std::vector<std::array<char, kFrequencySlot>> m_frequencies;  // "f," of each kept bin
  std::vector<std::uint8_t> m_frequencyLength;                  // the length of each
  // The group being reduced.
  std::uint64_t m_inGroup = 0;
  std::uint64_t m_groupWhole = 0;
  std::size_t m_groupCutPresent = 0;
  SweepTime m_groupTime;
};

}  // namespace

ConversionResult ConvertStream(ByteSource& in, TableSink& out, ConversionEvents& events,
                               const CsvOptions& options) {
  SweepReader reader(in, in.SizeWhenOpened(), [&events](std::uint64_t bytesRead) { return events.Continue(bytesRead); });
  ConversionResult result;
  if (!detail::ReadAcceptedHeader(reader, events, result)) return result;
  const TablePlan plan(result.header, options);
  // Only now may the outputs lose what they held.
  if (auto startError = out.Start(plan.parts.size())) {
    // Creating the files may wait for a lock, and a stop request ends that wait.
    return detail::Fail(events, result,
                        detail::IsStop(startError) ? ConversionStatus::Stopped : ConversionStatus::WriteFailed,
                        startError);
  }
  result.outputStarted = true;
  events.HeaderAccepted(result.header);
  if (plan.plain) {
    PartSink whole(out, 0, true);
    return WritePlainTable(reader, whole, out.WritesMayRunBehind(), events, result);
  }
  return TableRun(reader, out, events, options, plan, result).Run();
}

std::size_t FormatLevel(char* out, double level) noexcept {
  // Levels stay within the amplitudes' range (|x| < 2^22), so the scaled value fits and is exact enough.
  const long long q = std::llround(std::fabs(level) * 10000.0);
  char* p = out;
  if (q != 0 && std::signbit(level)) *p++ = '-';
  p = std::to_chars(p, p + 20, q / 10000).ptr;
  long long fraction = q % 10000;
  if (fraction != 0) {
    int digits = 4;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    *p++ = '.';
    for (int i = digits - 1; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
    p += digits;
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace vlk
