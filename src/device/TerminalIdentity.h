#pragma once
// Identification of a terminal from the texts the library reports about it.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/UpperCopy.h"

// A described terminal states its versions after "V " in its product information text.
bool IsDescribedTerminal(std::string_view productInfo);

// What a described terminal's product information says. Fields are written in the order
// they are read, so a refusal leaves the ones found before it.
struct DescribedIdentity {
  int secondVendor = 0;
  uint32_t deviceModel = 0;
  int dfuMode = 0;
  uint32_t fwVersion3 = 0;
  uint32_t loaderVersion3 = 0;
};

// Reads vendor ("KVRAX" / "DEWBX"), model ("VESK 71" / "VESK 72"), the three-part
// versions after "V " and "V." and the mode ("RTM", or "DFU" where the two versions swap
// places). False when the terminal must be refused.
bool IdentifyDescribedTerminal(std::string_view productInfo, DescribedIdentity& identity);
