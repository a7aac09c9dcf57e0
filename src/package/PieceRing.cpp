#include "package/PieceRing.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Piece {
  std::vector<uint8_t> bytes;
  size_t length = 0;
  uint64_t offset = 0;
};

// The pieces between the reader and the helper. The reader fills piece n while the helper
// still holds at most `pieces - 1` older ones; the helper takes them in order.
class Ring {
 public:
  Ring(size_t pieces, size_t pieceSize) : m_pieces(pieces) {
    for (Piece& p : m_pieces) p.bytes.resize(pieceSize);
  }

  // The reader's next piece to fill, once the helper has let go of it; nullptr when the
  // helper gave up.
  Piece* Free() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failed || m_posted - m_released < m_pieces.size(); });
    return m_failed ? nullptr : &m_pieces[m_posted % m_pieces.size()];
  }
  // The piece from Free is filled.
  void Post() {
    {
      std::lock_guard lock(m_mutex);
      ++m_posted;
    }
    m_changed.notify_all();
  }
  // No further pieces come.
  void Close() {
    {
      std::lock_guard lock(m_mutex);
      m_closed = true;
    }
    m_changed.notify_all();
  }

  // The helper's next piece; nullptr once the reader closed the ring and all are taken, or
  // after the helper failed.
  Piece* Filled() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_failed || m_closed || m_released < m_posted; });
    if (m_failed || m_released == m_posted) return nullptr;
    return &m_pieces[m_released % m_pieces.size()];
  }
  // The helper is done with the piece from Filled.
  void Release(bool ok) {
    {
      std::lock_guard lock(m_mutex);
      ++m_released;
      m_failed = m_failed || !ok;
    }
    m_changed.notify_all();
  }

  bool Failed() {
    std::lock_guard lock(m_mutex);
    return m_failed;
  }

 private:
  std::vector<Piece> m_pieces;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_posted = 0;
  uint64_t m_released = 0;
  bool m_closed = false;
  bool m_failed = false;
};

bool Consume(const PieceConsumer& consumer, const Piece& piece) {
  try {
    return consumer(piece.bytes.data(), piece.length, piece.offset);
  } catch (...) {
    return false;  // nothing thrown leaves the read
  }
}

void HelperLoop(Ring& ring, const PieceConsumer& consumer) {
  while (const Piece* piece = ring.Filled()) ring.Release(Consume(consumer, *piece));
}

// Without a helper thread: the helper's side of the piece just posted.
void HelperStep(Ring& ring, const PieceConsumer& consumer) {
  if (const Piece* piece = ring.Filled()) ring.Release(Consume(consumer, *piece));
}

// The helper thread, started with every signal blocked, closed and joined on every way out.
class Helper {
 public:
  Helper(Ring& ring, const PieceConsumer& consumer) : m_ring(ring) {
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
      m_thread = std::thread(HelperLoop, std::ref(ring), std::cref(consumer));
    } catch (const std::system_error&) {
      // No thread to be had: the caller runs the helper's side itself.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ~Helper() {
    m_ring.Close();
    if (m_thread.joinable()) m_thread.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  bool Running() const { return m_thread.joinable(); }

 private:
  Ring& m_ring;
  std::thread m_thread;
};

// Fills `piece` with the next `want` bytes of the file; false at an error or an early end.
bool ReadPiece(int fd, size_t want, Piece& piece) {
  size_t got = 0;
  while (got < want) {
    const ssize_t n = read(fd, piece.bytes.data() + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  piece.length = got;
  return true;
}

}  // namespace

bool ReadFileInPieces(int fd, uint64_t size, const PieceConsumer& helperSide, const PieceConsumer& callerSide,
                      PieceRingShape shape) {
  const size_t pieceSize = std::max<size_t>(1, std::min<uint64_t>(shape.pieceSize, size));
  std::optional<Ring> ring;
  try {
    ring.emplace(std::max<size_t>(1, shape.pieces), pieceSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool ok = true;
  {
    Helper helper(*ring, helperSide);
    for (uint64_t offset = 0; ok && offset < size;) {
      Piece* piece = ring->Free();
      if (piece == nullptr ||
          !ReadPiece(fd, static_cast<size_t>(std::min<uint64_t>(pieceSize, size - offset)), *piece)) {
        ok = false;
        break;
      }
      piece->offset = offset;
      ring->Post();
      if (!helper.Running()) HelperStep(*ring, helperSide);
      ok = Consume(callerSide, *piece);
      offset += piece->length;
    }
  }
  return ok && !ring->Failed();
}
