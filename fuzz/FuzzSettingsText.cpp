// Settings files are written by hand: any text must apply without harm, and applying the
// same text twice must give the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "app/Settings.h"

namespace {

// Looks only at the two ends, so blanks inside a value pass, and an empty value counts as trimmed.
bool Trimmed(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  return s.empty() || (!blank(s.front()) && !blank(s.back()));
}

// Compares field by field; a setting left out here could differ between the two passes unnoticed.
bool Same(const AppSettings& a, const AppSettings& b) {
  return a.wizard.supportPhoneNumber == b.wizard.supportPhoneNumber &&
         a.wizard.supportWebAddress == b.wizard.supportWebAddress &&
         a.wizard.makerUsbVendorId == b.wizard.makerUsbVendorId && a.packageKeyFile == b.packageKeyFile &&
         a.packagePublicKeyFile == b.packagePublicKeyFile && a.deviceBackend == b.deviceBackend &&
         a.simulationFile == b.simulationFile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  AppSettings once;
  std::vector<std::string> warnings;
  ApplySettingsText(text, once, &warnings);

  // At most one warning per line: "a\nb" has one newline, so two warnings are the limit.
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  FUZZ_CHECK(warnings.size() <= lines + 1);
  // Settings the text does not touch are checked too, so their defaults must also be trimmed.
  for (const std::string* value :
       {&once.wizard.supportPhoneNumber, &once.wizard.supportWebAddress, &once.wizard.makerUsbVendorId,
        &once.packageKeyFile, &once.packagePublicKeyFile, &once.deviceBackend, &once.simulationFile})
    FUZZ_CHECK(Trimmed(*value));
  for (char c : once.wizard.makerUsbVendorId) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));

  // The second pass starts from the first result, not from defaults, so a value that is appended
  // to instead of replaced shows up as a difference.
  AppSettings twice = once;
  ApplySettingsText(text, twice, nullptr);
  FUZZ_CHECK(Same(once, twice));
  return 0;
}
