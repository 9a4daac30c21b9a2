#include "ui/recording_doc.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/converter.h"
#include "app/messages.h"
#include "conversion/conversion_error.h"
#include "platform/file.h"
#include "platform/text.h"
#include "render/time_layout.h"
#include "resources/string_table.h"

namespace vlk::ui {
namespace {

// The open file read at any offset, its size asked afresh each time (the file may grow).
class LiveFileSource final : public RandomAccessSource {
 public:
  explicit LiveFileSource(platform::FileReader& file) : m_file(file) {}
  std::uint64_t Size() const override { return m_file.Size().value_or(0); }
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size, std::error_code& ec) override {
    return m_file.ReadAt(offset, data, size, ec);
  }

 private:
  platform::FileReader& m_file;
};

// The segments of a recording's time axis, read by position on a thread of
// their own as far as the recording goes, and on as it grows.
class SegmentPass {
 public:
  SegmentPass(RandomAccessSource& source, std::uint64_t sweeps, std::function<void()> notify)
      : m_source(source), m_notify(std::move(notify)), m_target(sweeps), m_thread([this] { Run(); }) {}
  ~SegmentPass() {
    {
      const std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }
  SegmentPass(const SegmentPass&) = delete;
  SegmentPass& operator=(const SegmentPass&) = delete;

  // The recording now has `sweeps` sweeps.
  void Grow(std::uint64_t sweeps) {
    {
      const std::lock_guard lock(m_mutex);
      m_target = std::max(m_target, sweeps);
    }
    m_wake.notify_one();
  }
  // The segments so far, if any.
  std::shared_ptr<const TimeSegments> Segments() const {
    const std::lock_guard lock(m_mutex);
    return m_segments;
  }

 private:
  void Run() {
    TimeSegmentBuilder builder;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      const std::uint64_t target = m_target;
      if (builder.Sweeps() >= target) {
        m_wake.wait(lock, [&] { return m_stop.load() || m_target > builder.Sweeps(); });
        continue;
      }
      lock.unlock();
      RecordingIndex index(m_source);
      const std::uint64_t end = std::min(target, index.SweepCount());
      bool failed = index.Header().error || end < target;
      // A piece at a time, to give up on a hostile clock before its breaks fill memory.
      while (!failed && builder.Sweeps() < end) {
        if (AddStampsAt(index, builder, std::min(builder.Sweeps() + render::kStampPiece, end), &m_stop)) {
          failed = true;
        } else if (builder.Summary().breaks > render::kMostBreaks) {
          failed = true;
        }
      }
      std::shared_ptr<const TimeSegments> segments;
      if (!failed) segments = std::make_shared<const TimeSegments>(builder.Segments());
      lock.lock();
      if (failed) {
        // Rows by index from here on: a stop, a read that failed, a file cut or a clock that never holds.
        m_segments.reset();
        break;
      }
      m_segments = std::move(segments);
      lock.unlock();
      m_notify();
      lock.lock();
    }
  }

  RandomAccessSource& m_source;
  std::function<void()> m_notify;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::atomic<bool> m_stop{false};
  std::uint64_t m_target;
  std::shared_ptr<const TimeSegments> m_segments;
  std::thread m_thread;  // last: it starts on the others
};

}  // namespace

// Members in the order they are made; the worker, which reads through the others, goes first.
struct CRecordingDoc::OpenRecording {
  platform::FileReader file;
  LiveFileSource source{file};
  std::unique_ptr<RecordingIndex> index;
  AmplitudeScale scale{0, 0};
  std::shared_ptr<render::PeakCache> cache;
  std::unique_ptr<render::OverviewWorker> worker;
  std::unique_ptr<SegmentPass> segments;
};

CRecordingDoc::CRecordingDoc() = default;

CRecordingDoc::~CRecordingDoc() { Close(); }

CString ViewerFileProblem(const CString& path) {
  return RegularFileProblem(
      path, "Not a regular file: vlkview reads a recording at any position, which only a regular file allows");
}

CString CRecordingDoc::Open(const CString& path, std::function<void()> notify) {
  // A pipe or a device is refused before it is opened: opening a FIFO waits for its writer.
  if (CString problem = ViewerFileProblem(path); !problem.empty()) return problem;
  auto open = std::make_unique<OpenRecording>();
  std::error_code ec;
  open->file = platform::FileReader::OpenUnlocked(path, ec, 4096);
  if (ec) return AlertText(IDS_OPEN_FAILED, path, ErrorText(ec));
  if (!open->file.IsRegular()) return ViewerFileProblem(path);
  open->index = std::make_unique<RecordingIndex>(open->source);
  const HeaderRead& header = open->index->Header();
  if (header.error) {
    return AlertText(IsHeaderRefusal(header.error) ? IDS_BAD_VERSION : IDS_OPEN_FAILED, path,
                     ReadFailureReason(header.error, header.header.fileVersion, open->index->Size()));
  }
  open->scale = AmplitudeScale(header.header.ampOffset, header.header.ampRes);
  const std::uint32_t bins = header.header.binCount;
  const std::uint64_t sweeps = open->index->SweepCount();
  open->cache = std::make_shared<render::PeakCache>(open->scale, bins, sweeps);

  // The preview: one sweep from the middle of each bucket, read by position.
  if (bins > 0 && sweeps > 0) {
    std::vector<unsigned char> record(open->index->RecordSize());
    std::vector<std::uint8_t> ranks(bins);
    const unsigned shift = open->cache->Shift();
    const std::uint64_t half = (std::uint64_t{1} << shift) / 2;
    for (std::uint64_t bucket = 0; bucket < open->cache->Rows(); ++bucket) {
      const std::uint64_t s = std::min((bucket << shift) + half, sweeps - 1);
      Sweep sweep;
      if (open->index->ReadSweep(s, record, sweep)) break;  // the pass will say what went wrong
      open->scale.ToRanks(sweep.ranks.data(), ranks.data(), bins);
      open->cache->Sample(s, ranks.data());
    }
  }
  Close();
  m_pOpen = std::move(open);
  m_pathName = path;
  m_pOpen->worker = std::make_unique<render::OverviewWorker>(m_pOpen->source, header.header, m_pOpen->cache,
                                                             notify);
  m_pOpen->segments = std::make_unique<SegmentPass>(m_pOpen->source, sweeps, std::move(notify));
  return {};
}

void CRecordingDoc::Close() {
  m_pOpen.reset();
  m_pathName.clear();
}

CString CRecordingDoc::GetTitle() const {
  return platform::Utf8FromPath(platform::PathFromUtf8(m_pathName).filename());
}

RecordingChange CRecordingDoc::Refresh() {
  if (!m_pOpen) return RecordingChange::None;
  // (A header being written, the file emptied and written anew, is looked at again later.)
  if (IsReplaced()) return RecordingChange::Replaced;
  const std::uint64_t size = m_pOpen->source.Size();
  if (size == m_pOpen->index->Size()) return RecordingChange::None;
  const std::uint64_t before = m_pOpen->index->SweepCount();
  auto index = std::make_unique<RecordingIndex>(m_pOpen->source);
  if (index->Header().error || !(index->Header().header == Header())) return RecordingChange::None;
  // The sweeps that went would show as data the file no longer holds, and the axis their times.
  if (index->SweepCount() < before) return RecordingChange::Shrunk;
  m_pOpen->index = std::move(index);
  if (m_pOpen->index->SweepCount() == before) return RecordingChange::None;
  m_pOpen->worker->Grow(m_pOpen->index->SweepCount());
  m_pOpen->segments->Grow(m_pOpen->index->SweepCount());
  return RecordingChange::Grown;
}

bool CRecordingDoc::IsReplaced() {
  if (!m_pOpen) return false;
  if (m_pOpen->worker->Error() == ConversionErrc::HeaderChanged) return true;
  // A header cut short is being written (the file emptied and written anew): looked at again later.
  const RecordingIndex now(m_pOpen->source);
  if (now.Header().error) return now.Header().error == ConversionErrc::BadVersion;
  return !(now.Header().header == Header());
}

std::uint64_t CRecordingDoc::Sweeps() const { return m_pOpen ? m_pOpen->index->SweepCount() : 0; }
const platform::FileReader& CRecordingDoc::File() const { return m_pOpen->file; }
const RecordingHeader& CRecordingDoc::Header() const { return m_pOpen->index->Header().header; }
const AmplitudeScale& CRecordingDoc::Scale() const { return m_pOpen->scale; }
RecordingIndex& CRecordingDoc::Index() { return *m_pOpen->index; }
render::PeakCache& CRecordingDoc::Cache() { return *m_pOpen->cache; }
render::OverviewWorker& CRecordingDoc::Worker() { return *m_pOpen->worker; }
std::shared_ptr<const TimeSegments> CRecordingDoc::Segments() const {
  return m_pOpen ? m_pOpen->segments->Segments() : nullptr;
}

}  // namespace vlk::ui
