#pragma once
// One read of a file, in pieces that two consumers take in file order: one on a helper
// thread, one on the calling thread. A package load puts the signature digest (the slow
// part) on the helper and reads and decrypts beside it, so the load takes about as long as
// the digest alone. The call is synchronous: the helper is joined before it returns.
#include <cstddef>
#include <cstdint>
#include <functional>

// Takes the piece of `length` bytes that starts at file offset `offset`; false stops the
// read. The bytes are valid only during the call.
using PieceConsumer = std::function<bool(const uint8_t* data, size_t length, uint64_t offset)>;

struct PieceRingShape {
  // Pieces of 256 KiB were neither faster nor slower beyond the noise of the benchmark at 16,
  // 128 and 512 MiB (bench/README.md).
  size_t pieceSize = size_t{1} << 20;
  size_t pieces = 4;  // pieces the reader may be ahead of the helper
};

// Reads the first `size` bytes of `fd` (from its current position, which should be the
// start) and gives every piece to `helperSide` on a second thread and to `callerSide` on
// the calling thread. Where no thread can be started, both run on the calling thread.
// False when the file cannot be read whole or a consumer returned false; the read then
// stops early. Signals are blocked on the helper thread, so they still reach the caller.
bool ReadFileInPieces(int fd, uint64_t size, const PieceConsumer& helperSide, const PieceConsumer& callerSide,
                      PieceRingShape shape = {});
