#pragma once
// Builds download files: a part header (versioned of kind 1 or 2, or older with BCD words
// at 224 or 352), the payload and the DFU file suffix.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class PartHeaderForm { Versioned, Older };

// The part header area the builder writes before the payload.
constexpr size_t kBuiltHeaderSize = 1024;

struct PartSpec {
  PartHeaderForm form = PartHeaderForm::Versioned;
  int kind = 2;                           // versioned: 1 or 2
  int olderPlace = 0;                     // older: 0 = versions at 224, 1 = at 352
  uint32_t fwVersion = 0;                 // three-part version (versioned) or BCD word (older)
  uint32_t loaderVersion = 0;             // same
  uint32_t deviceNumber = 0;              // versioned only
  std::vector<uint32_t> targets;          // versioned only, at most 8, none zero
  std::optional<std::string> descriptor;  // written at 528 followed by "("
  std::vector<uint8_t> payload;
  uint16_t bcdDevice = 0xFFFF;
  uint16_t idProduct = 0xFFFF;
  uint16_t idVendor = 0xFFFF;
};

// The whole download file; false and `error` for a spec that cannot be written.
bool BuildDownloadFile(const PartSpec& spec, std::vector<uint8_t>* file, std::string* error);

// Deterministic filler bytes that do not compress, for test and demo payloads.
std::vector<uint8_t> GeneratePayload(size_t size, uint32_t seed);
