/*
 * Turns UTF-8 text into lower case one code point at a time. LowerCaseText has Decode read a
 * sequence, maps the code point and lets Encode append the result. A byte that Decode rejects is
 * copied unchanged and the walk resumes at the next one. Letters outside ASCII are mapped by a
 * locale object made once and kept; if it cannot be made, A to Z are still converted.
 */
#include "wizard/LowerCase.h"

#include <locale.h>
#include <wctype.h>

namespace {

// The case rules of Unicode; names are UTF-8 on this platform whatever LANG says.
locale_t Utf8Rules() {
  static const locale_t rules = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return rules;
}

// One UTF-8 sequence at `at`: its code point and length, or length 0 when it is not one.
size_t Decode(const std::string& text, size_t at, char32_t* cp) {
  // Plain char may be signed; without the cast a lead byte such as 0xC3 would turn negative.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // Also rejects a sequence cut off by the end of the text.
  if (length == 0 || at + length > text.size()) return 0;
  // Strips the length marker from the lead byte. For C3 84, 0xC3 & 0x1F is 3, and 3 << 6 | 4 gives
  // 0xC4, which is Ä.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // Smallest value for each length, indexed by length. It rejects overlong forms: C0 80 decodes to
  // 0, below the 0x80 that two bytes require.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *cp = value;
  return length;
}

// Does not check its input; the range is assured by Decode before the mapping.
void Encode(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | cp >> 18);
    *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string LowerCaseText(const std::string& text) {
  const locale_t rules = Utf8Rules();
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const size_t length = Decode(text, at, &cp);
    if (length == 0) {
      out += text[at++];
      continue;
    }
    if (cp >= 'A' && cp <= 'Z')
      cp += 'a' - 'A';
    else if (cp >= 0x80 && rules != static_cast<locale_t>(nullptr))
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), rules));
    Encode(cp, &out);
    // Advances by the length read, as the lower-case form may take a different number of bytes.
    at += length;
  }
  return out;
}
