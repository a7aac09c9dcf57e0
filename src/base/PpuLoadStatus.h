#pragma once
#include <string>

// Why a package was accepted or rejected. The wizard only learns accepted or not; the
// package tool shows the reason.
enum class PpuLoadStatus {
  Accepted,
  NoPath,               // empty path
  NoFileName,           // the path ends in '/'
  NoKeys,               // package key or public key not configured
  CannotOpen,           // missing, unreadable or not a regular file
  TooShort,             // no room for a signature trailer
  DownloadFile,         // a download file (a part with its DFU suffix), not a package
  BadSignature,         // the signature does not verify with the public key
  BadPublicKey,         // the configured public key cannot be used
  MemberUnreadable,     // a member is missing, truncated or has a damaged header
  NoMemory,             // a buffer could not be obtained
  CatalogNotDecrypted,  // the catalog's padding is wrong or it decrypts to no text: wrong package key
  CatalogWrongName,     // only the catalog's first block is garbled: the package was renamed
  CatalogNotJson,       // the catalog decrypts to text that is not valid JSON
  MemberNotInCatalog,   // a member's name is in no "File list" element
  NoFirmware,           // the "File list" yields no "Firmware" file
  CryptoFailure,        // the crypto library failed
};

// Where and why the JSON parser refused a catalog that decrypts (CatalogNotJson): its own
// message, and the line and column it names (0 when it names none).
struct PpuCatalogError {
  int line = 0;
  int column = 0;
  std::string message;
};

// A short English explanation for the package tool.
const char* PpuLoadStatusText(PpuLoadStatus status);

// The explanation with the parser's line, column and message where there are any.
std::string PpuLoadStatusText(PpuLoadStatus status, const PpuCatalogError& error);

// "line L, column C: message", or the message alone when it names no place.
std::string PpuCatalogErrorText(const PpuCatalogError& error);
