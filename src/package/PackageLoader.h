#pragma once
// Loading a package: accepted only when it verifies with the package public key and reads
// whole. The file is read once; its members are decrypted as it is digested, but nothing
// of an unsigned file is parsed or kept, and the accept/reject result is the same as
// checking the signature last.
#include <string>

#include "base/PpuLoadStatus.h"
#include "base/PpuTypes.h"
#include "package/PieceRing.h"

struct PpuLoadOptions {
  // Take each member's DFU suffix CRC (PpuEntry::suffixCrc) while it is decrypted, on the
  // side of the load that waits for the signature digest anyway.
  bool suffixCrcs = false;
  // How the one read is cut into pieces for the two threads; the benchmark tries others.
  PieceRingShape pieces;
};

// `package` is a zero-filled record the caller owns and releases with FreePpuPackage,
// whatever the result; a rejected load may leave it partly filled. `error` (optional)
// receives the parser's line, column and message for a catalog that is not valid JSON.
PpuLoadStatus LoadPpuPackageDetailed(const std::string& path, PpuPackage* package,
                                     PpuCatalogError* error = nullptr, PpuLoadOptions options = {});

// True when the package was accepted.
bool LoadPpuPackage(const std::string& path, PpuPackage* package);
