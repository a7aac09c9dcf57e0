#pragma once
// The part options of ppu mkpart turned into a PartSpec.
#include <cstdint>
#include <optional>
#include <string>

#include "Args.h"
#include "package/PartBuilder.h"

// "1.2.3" (each 0 to 255) as a three-part version.
std::optional<uint32_t> ParseThreePartVersion(const std::string& text);
// "3.12" (each 0 to 99) as the BCD word 0x0312, or a word written "0x0312".
std::optional<uint16_t> ParseBcdVersion(const std::string& text);

// Everything of the part description but a payload read from a file.
bool SpecFromOptions(const Args& args, PartSpec* spec, std::string* error);
