#include "render/read_ahead.h"

#include <algorithm>
#include <cstring>

namespace vlk::render {

ReadAheadSource::ReadAheadSource(ByteSource& source, std::size_t piece) : m_source(source) {
  for (Piece& p : m_pieces) p.bytes.resize(std::max<std::size_t>(piece, 1));
  m_thread = std::thread([this] { Fill(); });
}

ReadAheadSource::~ReadAheadSource() {
  {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void ReadAheadSource::Fill() {
  for (std::size_t next = 0;; next ^= 1) {
    Piece& piece = m_pieces[next];
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return m_stop || !piece.ready; });
      if (m_stop) return;
    }
    // The caller leaves a piece that is not ready alone: it is filled without the lock.
    std::error_code ec;
    std::size_t filled = 0;
    while (filled < piece.bytes.size() && !ec) {
      const std::size_t got = m_source.Read(piece.bytes.data() + filled, piece.bytes.size() - filled, ec);
      filled += got;
      if (got == 0) break;
    }
    piece.filled = filled;
    piece.taken = 0;
    piece.error = ec;
    piece.last = ec || filled < piece.bytes.size();
    {
      const std::lock_guard lock(m_mutex);
      piece.ready = true;
    }
    m_changed.notify_all();
    if (piece.last) return;
  }
}

std::size_t ReadAheadSource::Read(void* data, std::size_t size, std::error_code& ec) {
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  // Once the last piece is used up, every read ends as it did.
  if (m_ended) ec = m_pieces[m_current].error;
  while (done < size && !m_ended) {
    Piece& piece = m_pieces[m_current];
    {
      std::unique_lock lock(m_mutex);
      m_changed.wait(lock, [&] { return piece.ready; });
    }
    const std::size_t n = std::min(size - done, piece.filled - piece.taken);
    std::memcpy(out + done, piece.bytes.data() + piece.taken, n);
    piece.taken += n;
    done += n;
    if (piece.taken < piece.filled) break;
    if (piece.last) {
      m_ended = true;
      ec = piece.error;
      break;
    }
    {
      const std::lock_guard lock(m_mutex);
      piece.ready = false;
    }
    m_changed.notify_all();
    m_current ^= 1;
  }
  return done;
}

}  // namespace vlk::render
