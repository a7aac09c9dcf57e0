/*
 * Converts versions between packed numbers, triples and text. The readers hold each group to the
 * range of its destination, 8 bits in a packed version and 16 in a triple, and the formatters
 * unpack with the byte helpers and print through one bounded helper. DeriveVersionText chooses
 * between the product information and the BCD word; FormatVersionLabel reads such a text back into
 * numbers to print them with other padding.
 */
#include "base/Versions.h"

#include <algorithm>
#include <cstdio>

#include "base/UpperCopy.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// True for an empty text as well, so ReadGroup tests for that separately.
bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsDigit);
}

// A group of the version-group reader: non-empty, digits only, and small enough for a
// 16-bit place (a larger number would wrap onto an unrelated version).
bool ReadGroup(std::string_view s, uint16_t* out) {
  if (s.empty() || !AllDigits(s)) return false;
  uint32_t value = 0;
  for (char c : s) {
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit, so the value never passes 655359 and cannot overflow 32 bits,
    // however long the text is.
    if (value > 0xFFFF) return false;
  }
  *out = static_cast<uint16_t>(value);
  return true;
}

uint8_t High(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}
uint8_t Low(uint16_t word) {
  return static_cast<uint8_t>(word & 0xFF);
}
int Major3(uint32_t v) {
  return static_cast<int>((v >> 16) & 0xFF);
}
int Minor3(uint32_t v) {
  return static_cast<int>((v >> 8) & 0xFF);
}
int Build3(uint32_t v) {
  return static_cast<int>(v & 0xFF);
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  // snprintf returns the length the whole text would have had, so the count is cut to the 63
  // characters that fit.
  return n <= 0 ? std::string() : std::string(buffer, std::min<size_t>(n, sizeof buffer - 1));
}

}  // namespace

bool IsBcdWord(uint16_t value) {
  for (int shift = 0; shift < 16; shift += 4) {
    if (((value >> shift) & 0xF) > 9) return false;
  }
  return true;
}

int CompareBcdWords(uint16_t a, uint16_t b) {
  if (High(b) != High(a)) return High(b) < High(a) ? -1 : 1;
  if (Low(b) != Low(a)) return Low(b) < Low(a) ? -1 : 1;
  return 0;
}

bool CompareValidBcdWords(uint16_t a, uint16_t b, int* result) {
  if (result == nullptr || !IsBcdWord(a) || !IsBcdWord(b)) return false;
  *result = CompareBcdWords(a, b);
  return true;
}

unsigned BcdByteValue(uint8_t byte) {
  return (byte >> 4) * 10u + (byte & 0xFu);
}

int ParseDottedVersion(std::string_view text, std::string_view marker, uint32_t* value, int* threePart) {
  if (marker.empty() || value == nullptr || threePart == nullptr) return -1;
  const size_t at = text.find(marker);
  // At least three characters must follow the marker, as in "1.2", the shortest form that can be
  // read.
  if (at == std::string_view::npos || text.size() - at <= marker.size() + 2) return -1;

  std::string_view rest = text.substr(at + marker.size());
  uint32_t groups[3] = {};
  int count = 0;
  uint32_t group = 0;
  int digits = 0;
  for (size_t i = 0;; ++i) {
    // The end of the text reads as a NUL, which closes the last group as any other non-digit does.
    const char c = i < rest.size() ? rest[i] : '\0';
    if (IsDigit(c)) {
      if (digits == 3) return -1;
      group = group * 10 + static_cast<uint32_t>(c - '0');
      ++digits;
      continue;
    }
    // The group ends here; it must hold a digit and fit in a byte.
    if (digits == 0 || group > 255) return -1;
    groups[count++] = group;
    if (count == 3) {
      *value = groups[0] << 16 | groups[1] << 8 | groups[2];
      *threePart = 1;
      return 0;
    }
    if (c == '.') {
      group = 0;
      digits = 0;
      continue;
    }
    // Two groups closed by anything but a dot are a two-part version: "1.2B" gives 0x0102. "1.2."
    // promises a third group, finds no digit and is refused.
    if (count == 2) {
      *value = groups[0] << 8 | groups[1];
      *threePart = 0;
      return 0;
    }
    return -1;
  }
}

VersionTriple ParseVersionGroups(std::string_view text) {
  VersionTriple v;
  // Eleven characters hold the full padded form, "003.012.004"; substr accepts shorter texts.
  text = text.substr(0, 11);
  const size_t firstDot = text.find('.');
  if (firstDot == std::string_view::npos) return v;

  if (!ReadGroup(text.substr(0, std::min<size_t>(firstDot, 3)), &v.major)) return v;

  const std::string_view rest = text.substr(firstDot + 1);
  const size_t secondDot = rest.find('.');
  if (secondDot == std::string_view::npos) {
    // The result can be ignored: ReadGroup writes only on success, so an unreadable minor stays
    // kVersionAbsent.
    ReadGroup(rest, &v.minor);
    return v;
  }
  const std::string_view middle = rest.substr(0, secondDot);
  // An empty middle is skipped and an unreadable one ends the reading: "1..3" gives 1, absent, 3,
  // but "1.x.3" gives 1, absent, absent.
  if (!middle.empty() && !ReadGroup(middle, &v.minor)) return v;
  ReadGroup(rest.substr(secondDot + 1), &v.build);
  return v;
}

VersionTriple TripleOfVersion3(uint32_t version) {
  return {static_cast<uint16_t>(Major3(version)), static_cast<uint16_t>(Minor3(version)),
          static_cast<uint16_t>(Build3(version))};
}

VersionTriple TripleOfBcdWord(uint16_t word) {
  return {static_cast<uint16_t>(BcdByteValue(High(word))), static_cast<uint16_t>(BcdByteValue(Low(word))),
          kVersionAbsent};
}

std::string FormatVersion3(uint32_t version) {
  return Format("%.3d.%.3d.%.3d", Major3(version), Minor3(version), Build3(version));
}

// An absent number would print as 9999, which is why DeriveVersionText rules absent parts out
// before calling this.
std::string FormatVersionTriple(const VersionTriple& version) {
  return Format("%.3d.%.3d.%.3d", int{version.major}, int{version.minor}, int{version.build});
}

// Hexadecimal output shows BCD digits as they stand, so no decoding is needed. ParseVersionGroups
// cannot read the dashes and leaves the build absent.
std::string FormatBcdText(uint16_t word) {
  return Format("%.3hx.%.3hx.---", static_cast<unsigned short>(High(word)),
                static_cast<unsigned short>(Low(word)));
}

std::string FormatBootloaderText(uint16_t word) {
  return Format("%.2hx.%.2hx", static_cast<unsigned short>(High(word)),
                static_cast<unsigned short>(Low(word)));
}

std::string FormatVersion3Display(uint32_t version) {
  return Format("V %d.%d.%d", Major3(version), Minor3(version), Build3(version));
}

std::string FormatBcdDisplay(uint16_t word) {
  return Format("V%x.%.2hx ", static_cast<unsigned>(High(word)), static_cast<unsigned short>(Low(word)));
}

std::string FormatDescribedVersionsDisplay(uint32_t fwVersion3, uint32_t loaderVersion3) {
  return FormatVersion3Display(fwVersion3) + " + Loader " + FormatVersion3Display(loaderVersion3);
}

TerminalVersionText DeriveVersionText(std::string_view productInfo, uint16_t fwVersion) {
  const TerminalVersionText bcd{false, FormatBcdText(fwVersion)};
  // Letter case is ignored as in the identification, so a terminal that writes its
  // texts in lower case keeps its three-part versions.
  const std::string upper = UpperCopy(productInfo);
  const size_t at = upper.find("V ");
  if (at == std::string::npos || upper.size() - at < 3) return bcd;

  const std::string_view tail = std::string_view(upper).substr(at + 2);
  const std::string_view token = tail.substr(0, tail.find(' '));
  // At most 11 characters, the length ParseVersionGroups reads, so that no part of an accepted
  // token is cut off there.
  if (token.empty() || token.size() >= 12) return bcd;
  if (std::count(token.begin(), token.end(), '.') != 2) return bcd;
  // Refuses a dot at the start or after another dot. A dot at the end, as in "1.2.", passes here;
  // its empty build stays absent and is caught after the parsing.
  for (size_t i = 0; i < token.size(); ++i) {
    if (token[i] == '.') {
      if (i == 0 || token[i - 1] == '.') return bcd;
    } else if (!IsDigit(token[i])) {
      return bcd;
    }
  }
  const VersionTriple v = ParseVersionGroups(token);
  if (v.major == kVersionAbsent || v.minor == kVersionAbsent || v.build == kVersionAbsent) return bcd;
  return {true, FormatVersionTriple(v)};
}

// The text must be one that ParseVersionGroups can read: "003.012.---" with `threePart` false and
// loader 0x0105 gives "V3.12 + Loader V1.05 ", trailing blank included.
std::string FormatVersionLabel(const std::string& fwVersionText, bool threePart, uint16_t loaderVersion) {
  const VersionTriple v = ParseVersionGroups(fwVersionText);
  std::string text = threePart ? Format("V%d.%03d.%03d", int{v.major}, int{v.minor}, int{v.build})
                               : Format("V%d.%02d", int{v.major}, int{v.minor});
  if (loaderVersion != 0) text += " + Loader " + FormatBcdDisplay(loaderVersion);
  return text;
}
