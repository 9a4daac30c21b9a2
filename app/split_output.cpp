#include "app/split_output.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "conversion/conversion_error.h"
#include "platform/text.h"

namespace vlk {
namespace {

// The path without its extension, and the extension with its dot (".csv" when
// there is none); the folder separators are the platform's.
std::pair<std::string, std::string> StemAndExtension(const std::string& path) {
  const std::string extension = platform::Utf8FromPath(platform::PathFromUtf8(path).extension());
  if (extension.empty()) return {path, ".csv"};
  return {path.substr(0, path.size() - extension.size()), extension};
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SplitFileName(const std::string& outputPath, std::size_t part, std::uint64_t number) {
  auto [name, extension] = StemAndExtension(outputPath);
  if (part) {
    name += "-b";
    name += std::to_string(part);
  }
  if (number) {
    const std::string digits = std::to_string(number);
    name += '-';
    name.append(digits.size() < 3 ? 3 - digits.size() : 0, '0');
    name += digits;
  }
  return name + extension;
}

bool IsSplitFileName(const std::string& path, const std::string& outputPath, SplitShape shape) {
  const auto [stem, extension] = StemAndExtension(outputPath);
  if (path == stem + extension) return shape.columns && !shape.rows;
  if (path.size() <= stem.size() + extension.size() + 1 || path.compare(0, stem.size(), stem) != 0 ||
      !path.ends_with(extension) || path[stem.size()] != '-') {
    return false;
  }
  std::string_view tags(path);
  tags = tags.substr(stem.size() + 1, tags.size() - stem.size() - 1 - extension.size());
  // "001", "b2" or "b2-001".
  if (AllDigits(tags)) return tags.size() >= 3 && shape.rows;
  if (!shape.columns || tags.empty() || tags[0] != 'b') return false;
  const std::size_t dash = tags.find('-');
  if (!AllDigits(tags.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1))) return false;
  if (dash == std::string_view::npos) return !shape.rows;
  return shape.rows && AllDigits(tags.substr(dash + 1)) && tags.size() - dash - 1 >= 3;
}

SplitFileOutput::SplitFileOutput(std::string outputPath, std::uint64_t rowsPerFile,
                                 const platform::FileReader& input, std::size_t bufferSize,
                                 std::function<void(const std::string&)> noLock, bool sync)
    : m_outputPath(std::move(outputPath)),
      m_rowsPerFile(rowsPerFile),
      m_input(input),
      m_bufferSize(bufferSize),
      m_noLock(std::move(noLock)),
      m_sync(sync) {}

std::string SplitFileOutput::NameOf(std::size_t index, std::uint64_t number) const {
  return SplitFileName(m_outputPath, m_parts.size() > 1 ? index + 1 : 0, m_rowsPerFile ? number : 0);
}

std::error_code SplitFileOutput::Start(std::size_t parts) {
  m_parts.resize(parts);
  for (std::size_t i = 0; i < parts; ++i) {
    if (auto ec = OpenNext(i)) return ec;
  }
  return {};
}

std::error_code SplitFileOutput::OpenNext(std::size_t index) {
  Part& part = m_parts[index];
  if (part.file.Writer().IsOpen()) {
    if (auto ec = part.file.Commit()) {
      m_failedPath = part.path;
      return ec;
    }
  }
  const std::string path = NameOf(index, ++part.number);
  m_failedPath = path;
  // The parts share the buffer size given, so that many parts cost no more than one.
  std::variant<Output, OutputRefusal> opened = OpenOutput(
      path, m_input,
      {.kind = OutputKind::Table, .bufferSize = std::max<std::size_t>(m_bufferSize / m_parts.size(), 4096), .sync = m_sync});
  if (const auto* refusal = std::get_if<OutputRefusal>(&opened)) {
    m_failedPath = refusal->path;
    return refusal->error;
  }
  Output next = std::move(std::get<Output>(opened));
  // Names are not files: through a link this may be the part's file before it
  // or another part's, which emptying it would lose (a batch is checked
  // beforehand; a dialog's run, or a link made meanwhile, is caught here).
  const auto sameAs = [&](const std::string& other) { return !other.empty() && next.Writer().IsSameFile(other); };
  bool same = sameAs(part.path);
  for (const Part& other : m_parts) same = same || (&other != &part && sameAs(other.path));
  if (same) {
    (void)next.Discard();
    return make_error_code(ConversionErrc::SameFileAsPart);
  }
  part.file = std::move(next);
  if (part.file.LockUnsupported() && m_noLock) m_noLock(path);
  std::error_code ec;
  if ((ec = part.file.Writer().Truncate())) return ec;
  part.path = path;
  part.lines = 0;
  if (part.headingDone && (ec = part.file.Writer().Write(part.heading.data(), part.heading.size()))) return ec;
  m_failedPath.clear();
  return {};
}

std::error_code SplitFileOutput::WriteTo(Part& part, const char* data, std::size_t size) {
  if (auto ec = part.file.Writer().Write(data, size)) {
    m_failedPath = part.path;
    return ec;
  }
  return {};
}

std::error_code SplitFileOutput::Write(std::size_t index, const char* data, std::size_t size) {
  Part& part = m_parts.at(index);
  const char* const end = data + size;
  while (data < end) {
    if (!part.headingDone) {
      const auto* lineEnd = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
      const char* next = lineEnd ? lineEnd + 1 : end;
      part.heading.append(data, next);
      part.headingDone = lineEnd != nullptr;
      if (auto ec = WriteTo(part, data, static_cast<std::size_t>(next - data))) return ec;
      data = next;
      continue;
    }
    if (!part.inLine && m_rowsPerFile && part.lines == m_rowsPerFile) {
      if (auto ec = OpenNext(index)) return ec;
    }
    // As many lines as the current file still holds, written at once.
    std::uint64_t room = m_rowsPerFile ? m_rowsPerFile - part.lines : std::numeric_limits<std::uint64_t>::max();
    const char* p = data;
    while (p < end) {
      if (!part.inLine) {
        if (room == 0) break;
        --room;
        ++part.lines;
        part.inLine = true;
      }
      const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!lineEnd) {
        p = end;
        break;
      }
      p = lineEnd + 1;
      part.inLine = false;
    }
    if (auto ec = WriteTo(part, data, static_cast<std::size_t>(p - data))) return ec;
    data = p;
  }
  return {};
}

std::error_code SplitFileOutput::Finish() {
  std::error_code first;
  for (Part& part : m_parts) {
    if (!part.file.Writer().IsOpen()) continue;
    if (auto ec = part.file.Commit(); ec && !first) {
      first = ec;
      m_failedPath = part.path;
    }
  }
  return first;
}

void SplitFileOutput::ForEachFile(const std::function<void(const WrittenFile&)>& visit) const {
  for (std::size_t i = 0; i < m_parts.size(); ++i) {
    const Part& part = m_parts[i];
    // Every file but a part's last holds the heading and rowsPerFile lines.
    for (std::uint64_t number = 1; number <= part.number; ++number) {
      const std::uint64_t lines = number < part.number ? 1 + m_rowsPerFile : (part.headingDone ? 1 : 0) + part.lines;
      visit({NameOf(i, number), lines});
    }
  }
}

std::vector<std::string> SplitFileOutput::LeftOverFiles() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < m_parts.size(); ++i) {
    if (m_rowsPerFile) names.push_back(NameOf(i, m_parts[i].number + 1));
  }
  if (m_parts.size() > 1) names.push_back(SplitFileName(m_outputPath, m_parts.size() + 1, m_rowsPerFile ? 1 : 0));
  std::erase_if(names, [](const std::string& name) { return !platform::RegularFileSize(name); });
  return names;
}

}  // namespace vlk
