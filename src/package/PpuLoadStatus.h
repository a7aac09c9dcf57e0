#pragma once
// Why a package was accepted or rejected. The wizard only learns accepted or not; the
// package tool shows the reason.
enum class PpuLoadStatus {
  Accepted,
  NoPath,              // empty path
  NoFileName,          // the path ends in '/'
  NoKeys,              // package key or public key not configured
  CannotOpen,          // missing, unreadable or not a regular file
  TooShort,            // no room for a signature trailer
  BadSignature,        // the signature does not verify with the public key
  BadPublicKey,        // the configured public key cannot be used
  MemberUnreadable,    // a member is missing, truncated or has a damaged header
  NoMemory,            // a buffer could not be obtained
  CatalogNotJson,      // the catalog does not decrypt to JSON: renamed file or wrong package key
  MemberNotInCatalog,  // a member's name is in no "File list" element
  NoFirmware,          // the "File list" yields no "Firmware" file
  CryptoFailure,       // the crypto library failed
};

// A short English explanation for the package tool.
const char* PpuLoadStatusText(PpuLoadStatus status);
