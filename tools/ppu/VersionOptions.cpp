/*
 * Turns command-line texts into the fields of a PartSpec. SpecFromOptions settles the header form
 * first, because the form decides how the version options are read, and fills in the payload last.
 * Number, Version and Payload share a contract: an absent option succeeds and leaves the target as
 * it was, so earlier defaults stand, while bad text sets the error and returns false. The spec is
 * filled step by step and may be partly changed after a failure.
 */
#include "VersionOptions.h"

#include <sstream>
#include <vector>

namespace {

// Wants exactly `count` decimal fields of at most `max`: "4.7.0" with count 3 gives 4, 7, 0.
std::optional<std::vector<unsigned>> DottedNumbers(const std::string& text, size_t count, unsigned max) {
  std::vector<unsigned> numbers;
  std::stringstream parts(text);
  std::string part;
  while (std::getline(parts, part, '.')) {
    unsigned long long value = 0;
    // The digit test keeps out forms such as 0x10, which ParseNumber is also used for.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        !ParseNumber(part, max, &value)) {
      return std::nullopt;
    }
    numbers.push_back(static_cast<unsigned>(value));
  }
  // getline yields no empty field after a final dot, so "4.7." would pass as two numbers without
  // the second test. Empty text fails the count first, before back() is reached.
  if (numbers.size() != count || text.back() == '.') return std::nullopt;
  return numbers;
}

// One decimal digit per four bits: 4 and 7 give 0x0407, 12 and 34 give 0x1234. Both numbers must
// be below 100, or the tens no longer fit a decimal digit.
uint16_t BcdWord(unsigned major, unsigned minor) {
  return static_cast<uint16_t>((major / 10) << 12 | (major % 10) << 8 | (minor / 10) << 4 | (minor % 10));
}

bool Number(const Args& args, const char* name, unsigned long long max, uint32_t* out, std::string* error) {
  const std::optional<std::string> text = args.Value(name);
  if (!text) return true;
  unsigned long long value = 0;
  if (!ParseNumber(*text, max, &value)) {
    *error = std::string("--") + name + ": not a number up to " + std::to_string(max) + ": " + *text;
    return false;
  }
  *out = static_cast<uint32_t>(value);
  return true;
}

// The same option has two encodings: 4.7.0 becomes 0x040700 in a versioned header, 4.7 becomes
// 0x0407 in an older one.
bool Version(const Args& args, const char* name, bool versioned, uint32_t* out, std::string* error) {
  const std::optional<std::string> text = args.Value(name);
  if (!text) return true;
  std::optional<uint32_t> value;
  if (versioned) {
    value = ParseThreePartVersion(*text);
  } else if (const std::optional<uint16_t> word = ParseBcdVersion(*text)) {
    value = *word;
  }
  if (!value) {
    *error = std::string("--") + name + ": " + *text +
             (versioned ? " is no MAJOR.MINOR.BUILD version (each 0-255)"
                        : " is no MAJOR.MINOR version (each 0-99)");
    return false;
  }
  *out = *value;
  return true;
}

bool HeaderForm(const Args& args, PartSpec* spec, std::string* error) {
  const std::string form = args.Value("header").value_or("versioned");
  if (form != "versioned" && form != "older") {
    *error = "--header is versioned or older";
    return false;
  }
  spec->form = form == "older" ? PartHeaderForm::Older : PartHeaderForm::Versioned;
  uint32_t kind = 2, place = 224;
  if (!Number(args, "kind", 15, &kind, error) || !Number(args, "place", 352, &place, error)) return false;
  // The limit of 352 above is only an upper bound; 300 passes it and is refused here.
  if (place != 224 && place != 352) {
    *error = "--place is 224 or 352";
    return false;
  }
  spec->kind = static_cast<int>(kind);
  spec->olderPlace = place == 352 ? 1 : 0;
  return true;
}

bool Payload(const Args& args, PartSpec* spec, std::string* error) {
  const std::optional<std::string> size = args.Value("payload-size");
  if (!size) return true;
  unsigned long long bytes = 0;
  if (!ParseSize(*size, &bytes)) {
    *error = "--payload-size: not a size: " + *size;
    return false;
  }
  // --seed is read only when a payload size is given.
  uint32_t seed = 1;
  if (!Number(args, "seed", 0xFFFFFFFF, &seed, error)) return false;
  spec->payload = GeneratePayload(static_cast<size_t>(bytes), seed);
  return true;
}

}  // namespace

// The limit of 255 keeps each number within its own byte, so the shifted values cannot overlap.
std::optional<uint32_t> ParseThreePartVersion(const std::string& text) {
  const std::optional<std::vector<unsigned>> n = DottedNumbers(text, 3, 255);
  if (!n) return std::nullopt;
  return (*n)[0] << 16 | (*n)[1] << 8 | (*n)[2];
}

std::optional<uint16_t> ParseBcdVersion(const std::string& text) {
  unsigned long long word = 0;
  // Text with a hex prefix is taken as the finished word, without a check that its digits are
  // decimal.
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    if (!ParseNumber(text, 0xFFFF, &word)) return std::nullopt;
    return static_cast<uint16_t>(word);
  }
  const std::optional<std::vector<unsigned>> n = DottedNumbers(text, 2, 99);
  if (!n) return std::nullopt;
  return BcdWord((*n)[0], (*n)[1]);
}

bool SpecFromOptions(const Args& args, PartSpec* spec, std::string* error) {
  if (!HeaderForm(args, spec, error)) return false;
  const bool versioned = spec->form == PartHeaderForm::Versioned;
  if (!Version(args, "fw-version", versioned, &spec->fwVersion, error) ||
      !Version(args, "loader-version", versioned, &spec->loaderVersion, error) ||
      !Number(args, "device-number", 0xFFFFFFFF, &spec->deviceNumber, error)) {
    return false;
  }
  for (const std::string& text : args.Values("target")) {
    unsigned long long value = 0;
    if (!ParseNumber(text, 0xFFFFFFFF, &value)) {
      *error = "--target: not a 32-bit number: " + text;
      return false;
    }
    spec->targets.push_back(static_cast<uint32_t>(value));
  }
  // Unlike the numbers, an absent descriptor overwrites the field with an empty optional.
  spec->descriptor = args.Value("descriptor");
  // The suffix carries the firmware version as a BCD word where it can be written as one.
  const unsigned major = (spec->fwVersion >> 16) & 0xFF, minor = (spec->fwVersion >> 8) & 0xFF;
  // Computed before --bcd-device is read, so the option can replace it. Version 4.7.0 gives
  // 0x0407; 120.0.0 has no two-digit major and gives 0xFFFF. In the older form the version is used
  // as it stands.
  uint32_t bcdDevice =
      versioned ? (major < 100 && minor < 100 ? BcdWord(major, minor) : 0xFFFF) : spec->fwVersion;
  uint32_t idProduct = 0xFFFF, idVendor = 0xFFFF;
  if (!Number(args, "bcd-device", 0xFFFF, &bcdDevice, error) ||
      !Number(args, "id-product", 0xFFFF, &idProduct, error) ||
      !Number(args, "id-vendor", 0xFFFF, &idVendor, error)) {
    return false;
  }
  spec->bcdDevice = static_cast<uint16_t>(bcdDevice);
  spec->idProduct = static_cast<uint16_t>(idProduct);
  spec->idVendor = static_cast<uint16_t>(idVendor);
  return Payload(args, spec, error);
}
