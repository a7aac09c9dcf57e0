#include "install/InstallVersionTexts.h"

#include "base/Versions.h"

std::string BcdVersionLine(const char* label, uint16_t word) {
  return std::string("\n\n ") + label + " Version: " + FormatBcdDisplay(word);
}

std::string ThreePartVersionLine(const char* label, uint32_t version, bool trailingBlank) {
  return std::string("\n\n ") + label + " Version: " + FormatVersion3Display(version) +
         (trailingBlank ? " " : "");
}

std::string EntryStartVersionText(uint32_t fwVersion3, uint32_t loaderVersion3) {
  if (fwVersion3 != 0) return ThreePartVersionLine("Firmware", fwVersion3, false);
  if (loaderVersion3 != 0) return ThreePartVersionLine("Loader", loaderVersion3, false);
  return {};
}

std::string ReadBackVersionText(const ReadBackVersions& v) {
  if (v.threePart)
    return v.loaderOnly ? ThreePartVersionLine("Loader", v.loader3, true)
                        : ThreePartVersionLine("Firmware", v.fw3, true);
  return v.loaderOnly ? BcdVersionLine("Loader", v.loader) : BcdVersionLine("Firmware", v.fw);
}

std::string ThreePartAfterRowText(uint32_t fw3, uint32_t loader3, bool loaderOnly,
                                  const std::string& fallback) {
  const std::string a = fw3 != 0 ? FormatVersion3Display(fw3) + " " : std::string();
  const std::string l = loader3 != 0 ? "Loader " + FormatVersion3Display(loader3) + " " : std::string();
  // loaderOnly counts only when both versions are known; a loader-only entry with no known loader
  // still shows the firmware.
  if (!a.empty() && !l.empty()) return loaderOnly ? l : a + " + " + l;
  if (!a.empty()) return a;
  if (!l.empty()) return l;
  return fallback;
}

std::string BcdReturnRowText(uint16_t fw, uint16_t loader, bool loaderOnly) {
  // The formatted word ends in a blank, so 0x0312 with loader 0x0105 gives "V3.12 + Loader V1.05 "
  // in the second branch.
  std::string text = FormatBcdDisplay(fw);
  if (loaderOnly)
    text += " + Loader " + FormatBcdDisplay(loader);
  else if (loader != 0 && IsBcdWord(loader))
    text += "+ Loader " + FormatBcdDisplay(loader);
  return text;
}
