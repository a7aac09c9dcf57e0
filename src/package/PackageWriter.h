#pragma once
// Writes update packages the reader accepts: member 0 is the catalog, every member is
// encrypted with the package key and the IV of the package's own file name, header blocks
// follow the ustar layout, data whose size is a multiple of 512 gets one extra padding
// block, and a 512-byte RSA-4096 signature over everything before it ends the file.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "package/PackageKeys.h"

struct PpuMemberSource {
  std::string name;           // stored as it stands (package files usually end in ".enc")
  std::vector<uint8_t> data;  // plaintext
};

// A ustar header block for a member of `size` bytes; false when the name does not fit in
// 100 bytes.
bool MakeMemberHeader(const std::string& name, uint64_t size, char* block);

// Writes a whole package to `out`. `packageFileName` is the name the package will carry
// (its digest is the IV); `members` starts with the catalog.
bool WritePpuPackage(std::ostream& out, const std::string& packageFileName,
                     const std::vector<PpuMemberSource>& members, const PackageKey& key,
                     const std::string& privateKeyPem, std::string* error);

// Writes the package to `path` through a temporary file in the same folder, so a failed
// write leaves no half package behind. The IV comes from the file name part of `path`.
bool WritePpuPackageFile(const std::string& path, const std::vector<PpuMemberSource>& members,
                         const PackageKey& key, const std::string& privateKeyPem, std::string* error);
