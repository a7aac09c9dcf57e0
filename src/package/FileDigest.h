#pragma once
// The SHA-256 of a package as the installation history names it, taken from the bytes the
// loader reads anyway: a file put in place of the path afterwards is never what is named.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  bool Update(const uint8_t* data, size_t length);
  // Lower-case hexadecimal digest of everything fed; empty when the crypto library failed.
  std::string FinishHex();

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
  bool m_ok = false;
};
