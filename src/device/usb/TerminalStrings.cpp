#include "device/usb/TerminalStrings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The value after `key` up to the next ';', or empty.
std::string Field(const std::string& text, const char* key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + std::char_traits<char>::length(key);
  return text.substr(from, text.find(';', from) - from);
}

}  // namespace

std::string FormatVendorInfoString(uint16_t loaderBcd, uint32_t model) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "LDR=%04X;MDL=%u", loaderBcd, model);
  return buf;
}

void ParseVendorInfoString(const std::string& text, TerminalVendorInfo& info) {
  const std::string loader = Field(text, "LDR=");
  const std::string model = Field(text, "MDL=");
  char* end = nullptr;
  if (!loader.empty() && loader.size() <= 4) {
    const unsigned long v = std::strtoul(loader.c_str(), &end, 16);
    if (*end == '\0') info.loaderBcd = static_cast<uint16_t>(v);
  }
  if (!model.empty() && model.size() <= 9) {
    const unsigned long v = std::strtoul(model.c_str(), &end, 10);
    if (*end == '\0') info.model = static_cast<uint32_t>(v);
  }
}
