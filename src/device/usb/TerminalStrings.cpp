/*
 * Writes and reads the "KEY=value;KEY=value" text of the vendor string. The parser cuts out each
 * field by its key and checks it before converting. A bad or missing loader or model leaves that
 * field of `info` as it was, while a bad or missing three-part version sets its field to 0.
 */
#include "device/usb/TerminalStrings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The value after `key` up to the next ';', or empty.
std::string Field(const std::string& text, const char* key) {
  // "LDR=" does not match inside "LDR3=", because the 3 stands before the equals sign.
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + std::char_traits<char>::length(key);
  // Without a further ';' the length becomes huge, and substr cuts it at the end of the text.
  return text.substr(from, text.find(';', from) - from);
}

bool AllOf(const std::string& text, int (*test)(int)) {
  for (unsigned char c : text)
    if (!test(c)) return false;
  return true;
}

// "a.b.c" with each group 0..255, as a three-part value; 0 when it is not one.
uint32_t ThreePart(const std::string& text) {
  unsigned a = 0, b = 0, c = 0;
  char rest = 0;
  // The final %c catches trailing text: "1.2.3" converts 3 items, "1.2.3x" converts 4 and is
  // refused.
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u%c", &a, &b, &c, &rest) != 3 || a > 255 || b > 255 || c > 255)
    return 0;
  // "1.2.3" becomes 0x1010203; the flag also keeps "0.0.0" apart from 0, none.
  return kThreePartFlag | a << 16 | b << 8 | c;
}

}  // namespace

std::string FormatVendorInfoString(uint16_t loaderBcd, uint32_t model, const std::string& firmware3,
                                   const std::string& loader3) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "LDR=%04X;MDL=%u", loaderBcd, model);
  std::string out = buf;
  if (!firmware3.empty()) out += ";FW3=" + firmware3;
  if (!loader3.empty()) out += ";LDR3=" + loader3;
  return out;
}

void ParseVendorInfoString(const std::string& text, TerminalVendorInfo& info) {
  const std::string loader = Field(text, "LDR=");
  const std::string model = Field(text, "MDL=");
  // Digits only: strtoul alone would take signs and blanks.
  if (!loader.empty() && loader.size() <= 4 && AllOf(loader, std::isxdigit))
    info.loaderBcd = static_cast<uint16_t>(std::strtoul(loader.c_str(), nullptr, 16));
  // Nine digits reach 999999999 at most, which fits 32 bits.
  if (!model.empty() && model.size() <= 9 && AllOf(model, std::isdigit))
    info.model = static_cast<uint32_t>(std::strtoul(model.c_str(), nullptr, 10));
  info.firmware3 = ThreePart(Field(text, "FW3="));
  info.loader3 = ThreePart(Field(text, "LDR3="));
}
