#pragma once
// The version texts of an installation: the notice text 1015 at the start and after an
// entry, and row 6 (1019) once the terminal is read back.
#include <cstdint>
#include <string>

// "\n\n Firmware Version: V3.12 " ("V%x.%.2hx " of a BCD word); label "Firmware" or "Loader".
std::string BcdVersionLine(const char* label, uint16_t word);
// "\n\n Firmware Version: V 4.7.0" of a three-part version, with a trailing blank if asked.
std::string ThreePartVersionLine(const char* label, uint32_t version, bool trailingBlank);

// Appended to 1015 at the start of an entry on a three-part terminal: the firmware line,
// else the loader line, else nothing.
std::string EntryStartVersionText(uint32_t fwVersion3, uint32_t loaderVersion3);

// The version text V after a read-back: the loader line for a loader-only entry, else the
// firmware line, in the terminal's scheme, with a trailing blank.
struct ReadBackVersions {
  bool threePart = false;
  bool loaderOnly = false;
  uint32_t fw3 = 0, loader3 = 0;  // three-part
  uint16_t fw = 0, loader = 0;    // BCD words
};
std::string ReadBackVersionText(const ReadBackVersions& v);

// Row 6 of a three-part terminal: "V 4.7.1 " and/or "Loader V 1.2.0 " joined by " + "
// (only the loader for a loader-only entry); `fallback` when neither version is known.
std::string ThreePartAfterRowText(uint32_t fw3, uint32_t loader3, bool loaderOnly,
                                  const std::string& fallback);

// Row 6 of a BCD terminal that came back: "V3.12 ", then " + Loader V1.05 " for a loader-only
// entry, or "+ Loader V1.05 " when the loader word is a valid BCD word other than 0.
std::string BcdReturnRowText(uint16_t fw, uint16_t loader, bool loaderOnly);
