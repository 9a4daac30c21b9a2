// Reading a source one piece ahead on a thread of its own, so that the copy
// out of the system overlaps the work on the piece before.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion/byte_stream.h"

namespace vlk::render {

// A ByteSource that reads another in pieces of `piece` bytes, the next while the caller takes the last. Use it
// only for an input whose reads end by themselves (a regular file): a read that waits on the thread (a pipe)
// would not be woken by a stop request. The bytes, their order, the end and the first error stay those of source.
class ReadAheadSource final : public ByteSource {
 public:
  // Starts reading source in pieces of the given size.
  ReadAheadSource(ByteSource& source, std::size_t piece);
  ReadAheadSource(const ReadAheadSource&) = delete;
  ReadAheadSource& operator=(const ReadAheadSource&) = delete;
  // Waits for the read under way (at most one piece) and ends the thread.
  ~ReadAheadSource() override;

  std::size_t Read(void* data, std::size_t size, std::error_code& ec) override;
  std::optional<std::uint64_t> SizeWhenOpened() const override { return m_source.SizeWhenOpened(); }

 private:
  // One piece: its bytes, how many are filled and taken, and whether the source ended with it.
  struct Piece {
    std::vector<unsigned char> bytes;
    std::size_t filled = 0;
    std::size_t taken = 0;
    bool last = false;
    std::error_code error;
    bool ready = false;  // filled by the thread, not yet used up by the caller
  };

  void Fill();

  ByteSource& m_source;
  Piece m_pieces[2];
  std::size_t m_current = 0;  // the piece the caller takes from
  bool m_ended = false;       // the caller has met the last piece
  bool m_stop = false;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_thread;
};

}  // namespace vlk::render
