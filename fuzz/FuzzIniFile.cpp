// RAVUpgrade.ini as the start reads it: any bytes from a real file descriptor through
// ReadIniFile, then split into pieces and matched against a package listing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "wizard/ConfigFile.h"

namespace {

// Only ASCII capitals count; bytes from 0x80 up fall outside the range whether char is signed or
// not.
bool HasUpper(const std::string& s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemoryFile file("RAVUpgrade.ini");
  file.Write(data, size);

  std::string text;
  const int rc = ReadIniFile(file.Path(), text);
  // Lengths 1 to 255 are accepted. An empty input or one of 256 bytes must give 1006 and leave the
  // text empty.
  if (size < 1 || size > 255) {
    FUZZ_CHECK(rc == 1006 && text.empty());
    return 0;
  }
  FUZZ_CHECK(rc == 0);
  // Control bytes vanish instead of separating: "a\r\nB" is expected as "aB". The comparison is on
  // uint8_t, so bytes from 0x80 up are kept.
  std::string expected;
  for (size_t i = 0; i < size; ++i)
    if (data[i] >= 0x20) expected += static_cast<char>(data[i]);
  FUZZ_CHECK(text == expected);

  const std::vector<std::string> pieces = SplitIniPieces(text);
  FUZZ_CHECK(pieces.size() <= 6);
  for (const std::string& piece : pieces) {
    FUZZ_CHECK(!piece.empty());
    FUZZ_CHECK(piece.find('.') == std::string::npos);
    FUZZ_CHECK(!HasUpper(piece));
  }

  static const std::vector<std::string> listing = {"update.ppu", "CONFIG.PPU", "Mixed.Ppu", "abc",
                                                   "[sub]",      ".ppu",       "a.b.ppu"};
  const std::vector<std::string> matched = MatchIniPieces(pieces, listing);
  // Matching is all or nothing: three pieces yield three names or none.
  FUZZ_CHECK(matched.empty() || matched.size() == pieces.size());
  return 0;
}
