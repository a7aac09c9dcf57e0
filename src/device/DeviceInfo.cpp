/*
 * Picks single facts out of the terminal's information text by fixed position. TextLength sets the
 * bound the readers share, so bytes after the first NUL are not taken for text.
 */
#include "device/DeviceInfo.h"

#include <cctype>
#include <cstring>

namespace {

size_t TextLength(const uint8_t* info, size_t size) {
  const void* nul = std::memchr(info, 0, size);
  return nul == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(nul) - info);
}

}  // namespace

bool IsSecondVendorDevice(const uint8_t* info, size_t size) {
  if (info == nullptr) return false;
  static constexpr char kName[] = "wobrax";
  constexpr size_t kNameLength = sizeof kName - 1;
  const size_t length = TextLength(info, size);
  for (size_t i = 17; i <= 128 && i < length; ++i) {
    // The remaining length is checked before the inner loop reads on: in a full 130-byte text the
    // last possible start is 124.
    if (std::tolower(info[i]) != kName[0] || length - i < kNameLength) continue;
    size_t k = 1;
    while (k < kNameLength && std::tolower(info[i + k]) == kName[k]) ++k;
    if (k == kNameLength) return true;
  }
  return false;
}

int ReadDeviceNumber(const uint8_t* info, size_t size, uint32_t* number) {
  if (info == nullptr || number == nullptr || size == 0 || info[0] != 'F') return -1;
  const size_t length = TextLength(info, size);
  if (length < 17 || length > 129) return -1;
  // Tested before the 73-character minimum, so a short text with another byte here gives -2, not
  // -1.
  if (size <= 17 || info[17] != 0xD7) return -2;
  if (length < 73) return -1;
  uint32_t value = 0;
  for (size_t i = 68; i <= 72; ++i) {
    if (info[i] < '0' || info[i] > '9') return -1;
    // Digits "00427" give 427; five digits reach at most 99999, so the value cannot overflow.
    value = value * 10 + (info[i] - '0');
  }
  *number = value;
  return 0;
}

bool HasOlderModelMark(const DeviceInfoBuffer& info) {
  // Positions past the end of the text are not part of it.
  return TextLength(info.data(), info.size()) > 11 && info[10] == '9' && info[11] == ' ';
}
