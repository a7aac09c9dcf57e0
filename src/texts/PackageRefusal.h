#pragma once
// Why a package was refused, in the user's language. The wizard's own message (string
// 160) stays as it is; these texts go beside it as the box's details.
#include <string>

#include "base/PpuLoadStatus.h"
#include "texts/Language.h"

namespace texts {

// The reason the package reader gave, for the package file named `fileName` (its name
// part). A name that looks like a second download of the same file ("… (1).ppu") is
// told to get its original name back.
std::string PackageRefusalDetails(PpuLoadStatus status, const std::string& fileName, Language language);

// Checks after a package was read whole.
enum class PackageCheck {
  NoParts,              // the installation list is empty
  FirstPartUnreadable,  // the first part's header or DFU suffix gives no versions
};
std::string PackageCheckDetails(PackageCheck check, Language language);

// The name a browser started from when it saved a second copy: "name (1).ppu" and
// "name(2).PPU" give "name.ppu" and "name.PPU"; any other name gives an empty text.
std::string OriginalDownloadName(const std::string& fileName);

}  // namespace texts
