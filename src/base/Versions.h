#pragma once
// Version numbers of terminals and download files, and their text forms.
//
// Encodings:
//  - BCD word: high byte major, low byte minor, two BCD digits each (0x0312 is 3.12).
//  - three-part version: bits 16-23 major, 8-15 minor, 0-7 build (0 = none).
//  - library version value: bit 24 set = three-part version in bits 0-23, else a BCD
//    word in bits 0-15; 0xFFFFFFFF in both firmware and loader = no version known.
//  - version triple: three decimal numbers, kVersionAbsent (9999) where one is missing.
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint16_t kVersionAbsent = 9999;
constexpr uint32_t kLibraryThreePartBit = 0x1000000;
constexpr uint32_t kLibraryNoVersion = 0xFFFFFFFF;

struct VersionTriple {
  uint16_t major = kVersionAbsent;
  uint16_t minor = kVersionAbsent;
  uint16_t build = kVersionAbsent;
  bool operator==(const VersionTriple&) const = default;
};

// ---- BCD words ----
// True when every nibble is 0 to 9.
bool IsBcdWord(uint16_t value);
// -1 when b is below the reference a, 1 when above, 0 when equal (major byte first).
int CompareBcdWords(uint16_t a, uint16_t b);
// Compares only valid BCD words: false (result untouched) when either is not one.
bool CompareValidBcdWords(uint16_t a, uint16_t b, int* result);
// Decimal value of a BCD byte: high nibble * 10 + low nibble (0x1A gives 20).
unsigned BcdByteValue(uint8_t byte);

// ---- readers ----
// Reads the version after the first `marker` in `text`: "1.2.3" gives the three-part
// version and *threePart = 1; "1.2" gives major * 256 + minor and *threePart = 0.
// Groups have 1 to 3 digits and values below 256. Returns 0, or -1 when unreadable.
int ParseDottedVersion(std::string_view text, std::string_view marker, uint32_t* value, int* threePart);
// Reads "major.minor[.build]" from the first 11 characters of `text`; whatever cannot be
// read stays kVersionAbsent ("003.012.---" gives 3, 12, absent).
VersionTriple ParseVersionGroups(std::string_view text);
// Triple of a three-part version.
VersionTriple TripleOfVersion3(uint32_t version);
// Triple of a BCD word: decimal values of its bytes, build absent.
VersionTriple TripleOfBcdWord(uint16_t word);

// ---- text forms kept in members ----
// Three-part text "%.3d.%.3d.%.3d": 1.2.3 gives "001.002.003".
std::string FormatVersion3(uint32_t version);
// The same form for the numbers of a triple.
std::string FormatVersionTriple(const VersionTriple& version);
// BCD text "%.3hx.%.3hx.---": 0x0312 gives "003.012.---".
std::string FormatBcdText(uint16_t word);
// Bootloader text "%.2hx.%.2hx": 0x0105 gives "01.05".
std::string FormatBootloaderText(uint16_t word);

// ---- displays ----
// "V %d.%d.%d" of a three-part version, no trailing blank ("V 1.2.3").
std::string FormatVersion3Display(uint32_t version);
// "V%x.%.2hx " of a BCD word, with its trailing blank ("V3.12 ").
std::string FormatBcdDisplay(uint16_t word);
// Row 3 of a described terminal: "V 1.2.3 + Loader V 1.0.4".
std::string FormatDescribedVersionsDisplay(uint32_t fwVersion3, uint32_t loaderVersion3);

// The terminal's firmware version text: the three-part text of the version after "V " in
// the product information when that version is a well-formed triple, else the BCD text of
// `fwVersion`.
struct TerminalVersionText {
  bool threePart = false;
  std::string text;
};
TerminalVersionText DeriveVersionText(std::string_view productInfo, uint16_t fwVersion);

// The version label of rows 3 and 6 built from a firmware version text: "V%d.%03d.%03d"
// (three-part) or "V%d.%02d", then " + Loader V%x.%.2hx " when `loaderVersion` is not 0.
std::string FormatVersionLabel(const std::string& fwVersionText, bool threePart, uint16_t loaderVersion);
