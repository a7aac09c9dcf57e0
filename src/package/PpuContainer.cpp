#include "package/PpuContainer.h"

#include <openssl/crypto.h>
#include <strings.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "package/PackageCipher.h"
#include "package/PackageKeys.h"

namespace {

// Bytes from `position` to the end of the stream, or -1 when the stream cannot be measured.
int64_t BytesLeft(std::istream& stream, int64_t position) {
  stream.clear();
  if (!stream.seekg(0, std::ios::end)) return -1;
  const std::streamoff end = stream.tellg();
  return end < 0 ? -1 : static_cast<int64_t>(end) - position;
}

// Wipes the key copy on every way out of a member read.
struct KeyCopy {
  PackageKey bytes{};
  ~KeyCopy() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Faults a large buffer's pages in with one call before it is filled: faulting them one by
// one on first touch costs several times more, above all on virtual machines.
void Prefault(uint8_t* data, size_t length) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  if (length < (size_t{1} << 20)) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (address + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (address + length) & ~(kPage - 1);
  if (end > begin) madvise(data + (begin - address), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)length;
#endif
}

}  // namespace

int64_t ConvertSizeField(const char* field) {
  char text[kSizeFieldLength + 1] = {};
  std::memcpy(text, field, kSizeFieldLength);
  return std::strtoll(text, nullptr, 8);
}

int64_t NextMemberPosition(int64_t position, int64_t size) {
  return position + kPpuBlockSize + (size - size % kPpuBlockSize) + kPpuBlockSize;
}

int ReadPpuEntry(std::istream& stream, int32_t kind, PpuEntry* entry, int64_t* position) {
  if (entry == nullptr || position == nullptr || *position < 0) return PPU_ERR_READ;
  KeyCopy key;
  BuildPackageKey(key.bytes.data());

  const int64_t left = BytesLeft(stream, *position);
  char header[kPpuBlockSize];
  stream.clear();
  if (left < kPpuBlockSize || !stream.seekg(*position) || !stream.read(header, sizeof header)) {
    stream.clear();
    return PPU_ERR_READ;
  }
  *position += kPpuBlockSize;
  entry->kind = kind;
  std::memcpy(entry->name.data(), header, kMemberNameLength);
  entry->name[kMemberNameLength] = '\0';

  // A damaged size field must not lead to a buffer larger than the file could fill.
  const int64_t size = ConvertSizeField(header + kSizeFieldOffset);
  if (size <= 0 || size > left - kPpuBlockSize || size > std::numeric_limits<int32_t>::max()) {
    return PPU_ERR_READ;
  }
  // The member is read through a small buffer and decrypted straight into its kept block:
  // one write of its bytes into fresh memory, which is what large members cost most.
  constexpr size_t kChunk = size_t{1} << 20;
  const auto total = static_cast<size_t>(size);
  std::vector<uint8_t> data, cipher, plain;
  try {
    data.reserve(total);
    cipher.resize(std::min(total, kChunk));
    plain.resize(cipher.size() + 16);
  } catch (const std::bad_alloc&) {
    return PPU_ERR_NO_MEMORY;
  }
  Prefault(data.data(), total);
  MemberDecryptor decryptor(key.bytes.data(), PackageIv());
  bool decrypting = true;
  for (size_t remaining = total; remaining > 0;) {
    const size_t piece = std::min(remaining, cipher.size());
    if (!stream.read(reinterpret_cast<char*>(cipher.data()), static_cast<std::streamsize>(piece))) {
      stream.clear();
      return PPU_ERR_READ;
    }
    size_t written = 0;
    decrypting = decrypting && decryptor.Update(cipher.data(), piece, plain.data(), &written);
    data.insert(data.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(written));
    remaining -= piece;
  }
  *position = NextMemberPosition(*position - kPpuBlockSize, size);
  // A failed update leaves no plaintext, a wrong padding the plaintext without its last block.
  if (!decrypting) data.clear();
  const size_t last = decryptor.Finish(plain.data());
  data.insert(data.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(last));
  entry->data = std::move(data);
  return 0;
}

void StripEncSuffix(char* name, const char* suffix) {
  if (name == nullptr || suffix == nullptr) return;
  char* dot = std::strrchr(name, '.');
  if (dot != nullptr && strcasecmp(dot, suffix) == 0) *dot = '\0';
}
