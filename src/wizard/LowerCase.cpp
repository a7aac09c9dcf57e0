/*
 * Lowers UTF-8 text one sequence at a time: decode, map the code point, encode it again.
 */
#include "wizard/LowerCase.h"

#include <locale.h>
#include <wctype.h>

#include "base/Utf8.h"

namespace {

// The case rules of Unicode; names are UTF-8 on this platform whatever LANG says.
locale_t Utf8Rules() {
  // Created once, at the first call, and kept for the whole run. It is null when the system lacks
  // this locale; then only A to Z are lowered.
  static const locale_t rules = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return rules;
}

// U+00E4 takes two bytes: 0xC0 | 3 = 0xC3, then 0x80 | 0x24 = 0xA4.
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
    const size_t length = Utf8Sequence(text, at, &cp);
    // Steps one byte on, otherwise the loop would never end.
    if (length == 0) {
      out += text[at++];
      continue;
    }
    if (cp >= 'A' && cp <= 'Z')
      cp += 'a' - 'A';
    else if (cp >= 0x80 && rules != static_cast<locale_t>(nullptr))
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), rules));
    Encode(cp, &out);
    // Advances by the length read, since the lowered letter may encode to another length.
    at += length;
  }
  return out;
}
