#pragma once
// The product information text a simulated terminal lists. A described terminal states
// its versions there ("... RTM V 4.7.0 V.1.2.0"), so the text follows its versions.
#include <cstdint>
#include <string>

// The description with the version after the first "V " replaced by `first` and the one
// after the first "V." by `second` (three-part values; a value without bit 24 is left
// alone). Tokens are found without regard to letter case.
std::string RewriteDescribedVersions(const std::string& description, uint32_t first, uint32_t second);

// What the terminal lists while it runs its DFU loader: "RTM" becomes "DFU" and a
// described terminal states its loader first; a queried terminal just adds " DFU".
std::string DfuModeDescription(const std::string& description, uint32_t fw, uint32_t loader);
