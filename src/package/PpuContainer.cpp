#include "package/PpuContainer.h"

#include <openssl/crypto.h>
#include <strings.h>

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
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return PPU_ERR_NO_MEMORY;
  }
  if (!stream.read(reinterpret_cast<char*>(data.data()), size)) {
    stream.clear();
    return PPU_ERR_READ;
  }
  *position = NextMemberPosition(*position - kPpuBlockSize, size);

  // Decrypted in place: the plaintext is never longer than the ciphertext.
  const size_t plainLength =
      DecryptPpuData(data.data(), data.size(), key.bytes.data(), PackageIv(), data.data());
  data.resize(plainLength);
  entry->data = std::move(data);
  return 0;
}

void StripEncSuffix(char* name, const char* suffix) {
  if (name == nullptr || suffix == nullptr) return;
  char* dot = std::strrchr(name, '.');
  if (dot != nullptr && strcasecmp(dot, suffix) == 0) *dot = '\0';
}
