/*
 * Decodes one sequence at a time; the whole-text check advances by the returned lengths and stops
 * at the first 0.
 */
#include "base/Utf8.h"

size_t Utf8Sequence(std::string_view text, size_t at, char32_t* codePoint) {
  if (at >= text.size()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const size_t length = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
  if (length == 0 || length > text.size() - at) return 0;
  // The shift leaves the payload bits of the lead byte: 0xC3 with length 2 is masked with 0x1F and
  // gives 3.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // Least value allowed for each length: C0 AF decodes to 0x2F, below 0x80, and is refused.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t codePoint = 0;
    const size_t length = Utf8Sequence(text, at, &codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}
