/*
 * Reads one member of the container: decodes its header block, holds the size found there against
 * the bytes left in the file, decrypts the data and works out where the next header lies.
 * ReadPpuEntry does this on a seekable stream, with the position kept by the caller.
 * ReadMemberHeader and NextMemberPosition need no stream, so a reader that is fed pieces can
 * follow the same rules.
 */
#include "package/PpuContainer.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "package/MemberPlaintext.h"

namespace {

// Bytes from `position` to the end of the stream, or -1 when the stream cannot be measured.
int64_t BytesLeft(std::istream& stream, int64_t position) {
  // Leaves the stream at its end, so the caller has to seek before it reads.
  stream.clear();
  if (!stream.seekg(0, std::ios::end)) return -1;
  const std::streamoff end = stream.tellg();
  return end < 0 ? -1 : static_cast<int64_t>(end) - position;
}

}  // namespace

int64_t ConvertSizeField(const char* field) {
  // One byte longer than the field, so strtoll meets a zero even when all 12 characters are
  // digits. "00000001750" gives 1000.
  char text[kSizeFieldLength + 1] = {};
  std::memcpy(text, field, kSizeFieldLength);
  return std::strtoll(text, nullptr, 8);
}

int64_t NextMemberPosition(int64_t position, int64_t size) {
  // From a header at 0, 1000 bytes lead to 512 + 512 + 512 = 1536, and 1024 bytes to 512 + 1024 +
  // 512 = 2048.
  return position + kPpuBlockSize + (size - size % kPpuBlockSize) + kPpuBlockSize;
}

int64_t ReadMemberHeader(const char* header, int64_t left, int32_t kind, PpuEntry* entry) {
  entry->kind = kind;
  std::memcpy(entry->name.data(), header, kMemberNameLength);
  entry->name[kMemberNameLength] = '\0';
  // A damaged size field must not lead to a buffer larger than the file could fill.
  const int64_t size = ConvertSizeField(header + kSizeFieldOffset);
  // `left` counts from the header on, so the header block itself is taken off first.
  if (size <= 0 || size > left - kPpuBlockSize || size > std::numeric_limits<int32_t>::max()) return 0;
  return size;
}

int ReadPpuEntry(std::istream& stream, int32_t kind, PpuEntry* entry, int64_t* position, bool* padded) {
  if (entry == nullptr || position == nullptr || *position < 0) return PPU_ERR_READ;
  const int64_t left = BytesLeft(stream, *position);
  char header[kPpuBlockSize];
  stream.clear();
  if (left < kPpuBlockSize || !stream.seekg(*position) || !stream.read(header, sizeof header)) {
    stream.clear();
    return PPU_ERR_READ;
  }
  *position += kPpuBlockSize;
  // From here on a failure leaves `*position` behind the header, where no header begins, so the
  // chain cannot be resumed from it.
  const int64_t size = ReadMemberHeader(header, left, kind, entry);
  if (size == 0) return PPU_ERR_READ;
  // The member is read through a small buffer and decrypted straight into its kept block.
  constexpr size_t kChunk = size_t{1} << 20;
  const auto total = static_cast<size_t>(size);
  MemberPlaintext plain;
  std::vector<uint8_t> cipher;
  try {
    cipher.resize(std::min(total, kChunk));
  } catch (const std::bad_alloc&) {
    return PPU_ERR_NO_MEMORY;
  }
  if (!plain.Start(total)) return PPU_ERR_NO_MEMORY;
  for (size_t remaining = total; remaining > 0;) {
    const size_t piece = std::min(remaining, cipher.size());
    if (!stream.read(reinterpret_cast<char*>(cipher.data()), static_cast<std::streamsize>(piece))) {
      stream.clear();
      return PPU_ERR_READ;
    }
    plain.Add(cipher.data(), piece);
    remaining -= piece;
  }
  *position = NextMemberPosition(*position - kPpuBlockSize, size);
  entry->data = plain.Finish();
  if (padded != nullptr) *padded = plain.Padded();
  return 0;
}

void StripEncSuffix(char* name, const char* suffix) {
  if (name == nullptr || suffix == nullptr) return;
  char* dot = std::strrchr(name, '.');
  // Only the last dot counts: "a.bin.ENC" becomes "a.bin", while "a.enc.bin" stays.
  if (dot != nullptr && strcasecmp(dot, suffix) == 0) *dot = '\0';
}
