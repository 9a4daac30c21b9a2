#include "app/table_options.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <map>

#include "app/messages.h"
#include "app/split_output.h"
#include "conversion/output_path.h"
#include "conversion/utc_time.h"
#include "platform/file.h"
#include "platform/text.h"

namespace vlk {
namespace {

constexpr std::uint64_t kMaxHertz = 1000000000000000000ull;  // 10^18
// 9999-12-31T23:59:59Z, the last second ISO 8601 writes with four digits.
constexpr std::int64_t kMaxSeconds = 253402300799;

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> Number(std::string_view digits) {
  T value{};
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!IsDigits(digits) || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Microseconds of a decimal fraction of a second, rounded up.
std::int64_t MicrosecondsUp(std::string_view fraction) {
  std::int64_t micros = 0;
  for (std::size_t i = 0; i < 6; ++i) micros = micros * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  const bool rest = fraction.size() > 6 && fraction.find_first_not_of('0', 6) != std::string_view::npos;
  return micros + (rest ? 1 : 0);
}

// Takes a fixed-width field of digits at the front of s.
std::optional<unsigned> Field(std::string_view& s, std::size_t width) {
  if (s.size() < width) return std::nullopt;
  const auto value = Number<unsigned>(s.substr(0, width));
  s.remove_prefix(width);
  return value;
}

// Takes c at the front of s.
bool Take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

std::optional<std::int64_t> ParseIsoTime(std::string_view s) {
  const auto year = Field(s, 4);
  if (!year || !Take(s, '-')) return std::nullopt;
  const auto month = Field(s, 2);
  if (!month || !Take(s, '-')) return std::nullopt;
  const auto day = Field(s, 2);
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  unsigned hour = 0, minute = 0, second = 0;
  std::int64_t micros = 0;
  if (!s.empty()) {
    if (!Take(s, 'T') && !Take(s, ' ')) return std::nullopt;
    const auto h = Field(s, 2);
    if (!h || !Take(s, ':')) return std::nullopt;
    const auto m = Field(s, 2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (Take(s, ':')) {
      const auto sec = Field(s, 2);
      if (!sec) return std::nullopt;
      second = *sec;
      if (Take(s, '.')) {
        const std::size_t digits = std::min(s.find_first_not_of("0123456789"), s.size());
        if (digits == 0) return std::nullopt;
        micros = MicrosecondsUp(s.substr(0, digits));
        s.remove_prefix(digits);
      }
    }
    Take(s, 'Z');
    if (!s.empty() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  const std::int64_t days = DaysFromCivil({*year, *month, *day});
  return ((days * 86400 + hour * 3600 + minute * 60 + second) * 1000000) + micros;
}

std::optional<std::int64_t> ParseEpochTime(std::string_view s) {
  const std::size_t dot = s.find('.');
  const auto seconds = Number<std::int64_t>(s.substr(0, dot));
  if (!seconds || *seconds > kMaxSeconds) return std::nullopt;
  std::int64_t micros = 0;
  if (dot != std::string_view::npos) {
    if (!IsDigits(s.substr(dot + 1))) return std::nullopt;
    micros = MicrosecondsUp(s.substr(dot + 1));
  }
  return *seconds * 1000000 + micros;
}

std::string Quoted(std::string_view option, std::string_view value) {
  return std::string(option) + " " + DisplayPath(value);
}

// One of a few words, or the refusal naming the option and the words.
template <class T>
std::optional<std::string> OneOf(const std::optional<std::string>& given, std::string_view option,
                                 std::initializer_list<std::pair<std::string_view, T>> words, T& into) {
  if (!given) return std::nullopt;
  std::string list;
  for (const auto& [word, value] : words) {
    if (*given == word) {
      into = value;
      return std::nullopt;
    }
    list += (list.empty() ? "" : ", ") + std::string(word);
  }
  return Quoted(option, *given) + ": give one of " + list;
}

// A count of 1 or more.
std::optional<std::string> Count(const std::optional<std::string>& given, std::string_view option,
                                 std::string_view what, std::uint64_t& into) {
  if (!given) return std::nullopt;
  const auto value = Number<std::uint64_t>(*given);
  if (!value || *value == 0) return Quoted(option, *given) + ": give a number of " + std::string(what) + " of 1 or more";
  into = *value;
  return std::nullopt;
}

std::variant<TableChoice, std::string> Check(const TableArguments& args, bool info, bool toStandardOutput) {
  TableChoice choice;
  CsvOptions& t = choice.table;
  choice.json = args.json;

  const std::pair<const char*, bool> given[] = {
      {"--time", bool(args.time)},          {"--fmin", bool(args.fmin)},   {"--fmax", bool(args.fmax)},
      {"--from", bool(args.from)},          {"--to", bool(args.to)},       {"--every", bool(args.every)},
      {"--reduce", bool(args.reduce)},      {"--layout", bool(args.layout)}, {"--split-rows", bool(args.splitRows)},
      {"--spreadsheet", args.spreadsheet},
  };
  if (info) {
    for (const auto& [name, present] : given) {
      if (present) return std::string("--info converts nothing and takes no ") + name;
    }
  } else if (args.json) {
    return std::string("--json goes with --info");
  }

  if (auto refusal = OneOf<TimeFormat>(args.time, "--time",
                                       {{"raw", TimeFormat::Raw}, {"iso", TimeFormat::Iso}, {"sheet", TimeFormat::Sheet}},
                                       t.time)) {
    return *refusal;
  }
  if (auto refusal = OneOf<Reduction>(args.reduce, "--reduce",
                                      {{"max", Reduction::Max}, {"min", Reduction::Min}, {"mean", Reduction::Mean}},
                                      t.reduce)) {
    return *refusal;
  }
  if (auto refusal = OneOf<TableLayout>(args.layout, "--layout",
                                        {{"wide", TableLayout::Wide}, {"long", TableLayout::Long}}, t.layout)) {
    return *refusal;
  }
  if (auto refusal = Count(args.every, "--every", "sweeps", t.every)) return *refusal;
  if (auto refusal = Count(args.splitRows, "--split-rows", "lines", choice.rowsPerFile)) return *refusal;
  if (args.reduce && !args.every) return std::string("--reduce needs --every N (the sweeps of one line)");

  std::optional<Frequency> fmin, fmax;
  for (const auto& [option, text, into] : {std::tuple{"--fmin", &args.fmin, &fmin}, std::tuple{"--fmax", &args.fmax, &fmax}}) {
    if (!*text) continue;
    *into = ParseFrequency(**text);
    if (!*into) {
      return Quoted(option, **text) + ": give a frequency in hertz, with an optional k, M or G (2400000000, 2400M, 2.4G)";
    }
  }
  if (fmin) t.minHz = fmin->Ceiling();
  if (fmax) t.maxHz = fmax->hertz;
  if (fmin && fmax && *fmin > *fmax) {
    return Quoted("--fmin", *args.fmin) + " is above " + Quoted("--fmax", *args.fmax);
  }

  for (const auto& [option, text, into] : {std::tuple{"--from", &args.from, &t.fromUs}, std::tuple{"--to", &args.to, &t.toUs}}) {
    if (!*text) continue;
    const auto us = ParseUtcTime(**text);
    if (!us) {
      return Quoted(option, **text) +
             ": give a UTC time as 2010-01-01T00:00:10Z (seconds, fraction and Z optional) or seconds since the epoch";
    }
    *into = *us;
  }
  if (args.from && args.to && t.fromUs >= t.toUs) {
    return Quoted("--from", *args.from) + " is not before " + Quoted("--to", *args.to) + ": the window keeps nothing";
  }

  choice.workbook = args.workbook;
  if (args.workbook) {
    // A workbook always has sheets that fit: --spreadsheet asks for nothing more.
    if (choice.rowsPerFile > kSpreadsheetRows - 1) {
      return "--split-rows " + *args.splitRows + " does not fit a sheet of a workbook (at most " +
             std::to_string(kSpreadsheetRows - 1) + ")";
    }
    return choice;
  }
  if (args.spreadsheet) {
    if (choice.rowsPerFile > kSpreadsheetRows - 1) {
      return "--split-rows " + *args.splitRows + " does not fit a spreadsheet with --spreadsheet (at most " +
             std::to_string(kSpreadsheetRows - 1) + ")";
    }
    if (!choice.rowsPerFile) choice.rowsPerFile = kSpreadsheetRows - 1;
    t.binsPerPart = kSpreadsheetBinsPerPart;
  }
  if (choice.Splits() && toStandardOutput) {
    return std::string(args.spreadsheet ? "--spreadsheet" : "--split-rows") +
           " writes numbered files NAME-001.csv, ...; give -o NAME.csv, not -o -";
  }
  return choice;
}

}  // namespace

std::variant<TableChoice, std::string> ParseTableArguments(const TableArguments& args, bool info,
                                                           bool toStandardOutput) {
  return Check(args, info, toStandardOutput);
}

std::optional<Frequency> ParseFrequency(std::string_view text) {
  if (text.ends_with("Hz")) text.remove_suffix(2);
  std::size_t scale = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': scale = 3; break;
      case 'M': scale = 6; break;
      case 'G': scale = 9; break;
      default: break;
    }
    if (scale) text.remove_suffix(1);
  }
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view decimals = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if ((whole.empty() && decimals.empty()) || (!whole.empty() && !IsDigits(whole)) ||
      (!decimals.empty() && !IsDigits(decimals)) || (dot != std::string_view::npos && whole.empty() && decimals.empty())) {
    return std::nullopt;
  }
  // Moves the decimal point by the unit's power of ten.
  std::string digits = std::string(whole) + std::string(decimals);
  const std::size_t point = whole.size() + scale;
  if (digits.size() < point) digits.append(point - digits.size(), '0');
  std::string hertz = digits.substr(0, point);
  hertz.erase(0, std::min(hertz.find_first_not_of('0'), hertz.size()));
  Frequency f;
  f.fraction = digits.substr(point);
  f.fraction.erase(std::min(f.fraction.find_last_not_of('0') + 1, f.fraction.size()));
  if (hertz.size() > 19) return std::nullopt;
  if (!hertz.empty()) {
    const auto value = Number<std::uint64_t>(hertz);
    if (!value) return std::nullopt;
    f.hertz = *value;
  }
  if (f.hertz > kMaxHertz || (f.hertz == kMaxHertz && !f.fraction.empty())) return std::nullopt;
  return f;
}

std::optional<std::int64_t> ParseUtcTime(std::string_view text) {
  // Seconds since the epoch have no "-" and at most one "."; a date always has "-".
  if (text.find('-') == std::string_view::npos) return ParseEpochTime(text);
  return ParseIsoTime(text);
}

std::optional<std::vector<OutputJob>> PlanOutputs(const std::vector<std::string>& inputs,
                                                  const std::optional<std::string>& output,
                                                  std::string_view extension, std::string& problem) {
  std::vector<OutputJob> jobs;
  if (output) {
    if (inputs.size() > 1) {
      problem = "-o/--output takes a single INPUT; without it each output goes beside its input";
      return std::nullopt;
    }
    jobs.push_back({inputs.front(), *output});
    return jobs;
  }
  std::map<std::string, std::string> outputsSeen;  // identity -> input that writes it
  std::map<std::string, std::string> inputsSeen;   // identity -> input as given
  for (const std::string& input : inputs) {
    if (input == "-") {
      problem = "-: standard input has no place for its output beside it; give -o PATH (or -o - for standard output)";
      return std::nullopt;
    }
    inputsSeen.emplace(platform::FileIdentity(input), input);
  }
  for (const std::string& input : inputs) {
    OutputJob job{input, ProposeOutputPath(input, extension)};
    const std::string key = platform::FileIdentity(job.output);
    if (auto [it, fresh] = outputsSeen.emplace(key, input); !fresh) {
      problem = DisplayPath(it->second) + " and " + DisplayPath(input) + " would both write " +
                DisplayPath(job.output) + "; convert them one at a time with -o";
      return std::nullopt;
    }
    // An input whose own output is itself is left to the run, which refuses it.
    if (auto it = inputsSeen.find(key); it != inputsSeen.end() && it->second != input &&
                                        platform::FileIdentity(input) != key) {
      problem = DisplayPath(input) + " would write " + DisplayPath(job.output) +
                ", which is also an input; convert them one at a time with -o";
      return std::nullopt;
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

namespace {

// Where a path's file name starts: after its last folder separator.
std::size_t NameStart(const std::string& path) {
  const std::size_t end = path.find_last_of("/\\");
  return end == std::string::npos ? 0 : end + 1;
}

// Names are not files: two names of the series of split tables may be one
// file through links (a-001.csv -> b-001.csv, or r-002.csv -> r-001.csv in
// one run), and one would overwrite the other. Every name of a series that is
// there now, a dangling link too, is known by its file, or by the name a
// dangling one creates, which may be a name of a series that is not there yet.
std::string LinkedSplitFiles(const std::vector<OutputJob>& jobs, const SplitShape& shape) {
  const auto refusal = [](const std::string& one, const std::string& other) {
    return DisplayPath(one) + " and " + DisplayPath(other) +
           " are one file (through a link), so one would overwrite the other; remove the link or give another -o";
  };
  std::map<std::string, std::string> named;  // identity -> the name of a series that is there
  std::vector<std::pair<std::string, std::string>> dangling;  // a name there, the name it would create
  for (const OutputJob& job : jobs) {
    const std::string folder = job.output.substr(0, NameStart(job.output));
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::PathFromUtf8(folder.empty() ? "." : folder), ec)) {
      const std::string path = folder + platform::Utf8FromPath(entry.path().filename());
      if (!IsSplitFileName(path, job.output, shape)) continue;
      const std::string key = platform::FileIdentity(path);
      if (auto [it, fresh] = named.emplace(key, path); !fresh && it->second != path) return refusal(it->second, path);
      std::error_code linkError;
      if (!std::filesystem::exists(entry.path(), linkError)) dangling.emplace_back(path, key);
    }
  }
  for (const auto& [path, key] : dangling) {
    const std::string target = key.substr(NameStart(key));
    for (const OutputJob& job : jobs) {
      const std::string name = job.output.substr(0, NameStart(job.output)) + target;
      if (name != path && IsSplitFileName(name, job.output, shape) && platform::FileIdentity(name) == key) {
        return refusal(name, path);
      }
    }
  }
  return {};
}

}  // namespace

std::string SplitOverlap(const std::vector<OutputJob>& jobs, const TableChoice& choice) {
  if (!choice.Splits()) return {};
  const SplitShape shape{.rows = choice.rowsPerFile != 0, .columns = choice.table.binsPerPart != 0};
  // Each output under the identity of its own name ("run" is run.csv), so that
  // spellings and links of a folder meet.
  std::map<std::string, std::size_t> outputs;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    outputs.emplace(platform::FileIdentity(SplitFileName(jobs[k].output, 0, 0)), k);
  }
  // The job, other than skip, among whose files name could be: name less one
  // of its tags ("-001", "-b2") is that job's output.
  const auto writerOf = [&](const std::string& name, std::size_t skip) -> const OutputJob* {
    // Tags hold no dot: the extension is after the last one, beyond the last dash.
    const std::size_t dot = name.rfind('.');
    const std::size_t folderEnd = name.find_last_of("/\\");
    // A name is never all tags: its first character is no tag's dash.
    for (std::size_t dash = name.find('-', folderEnd == std::string::npos ? 1 : folderEnd + 2);
         dash != std::string::npos && dot != std::string::npos && dash < dot; dash = name.find('-', dash + 1)) {
      // The output as name spells its folder.
      const std::string output = name.substr(0, dash) + name.substr(dot);
      const auto it = outputs.find(platform::FileIdentity(output));
      if (it != outputs.end() && it->second != skip && IsSplitFileName(name, output, shape)) return &jobs[it->second];
    }
    return nullptr;
  };
  for (const OutputJob& job : jobs) {
    if (const OutputJob* writer = writerOf(job.input, jobs.size())) {
      return DisplayPath(job.input) + " could be overwritten by the files of " + DisplayPath(writer->output) +
             "; convert them one at a time with -o";
    }
  }
  // Two series of names meet only where one output's name is the other's with a
  // part tag (a.csv's a-b1-001.csv is a-b1.csv's a-b1-001.csv): the names of
  // each without a part tag find them all.
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    for (const std::uint64_t number : {0u, 1u}) {
      const std::string name = SplitFileName(jobs[k].output, 0, number);
      if (!IsSplitFileName(name, jobs[k].output, shape)) continue;
      if (const OutputJob* writer = writerOf(name, k)) {
        return DisplayPath(writer->input) + " and " + DisplayPath(jobs[k].input) + " could both write " +
               DisplayPath(name) + "; convert them one at a time with -o";
      }
    }
  }
  return LinkedSplitFiles(jobs, shape);
}

}  // namespace vlk
