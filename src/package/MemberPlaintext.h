#pragma once
// One member's plaintext, decrypted piece by piece straight into the vector that keeps it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "package/PackageCipher.h"

class MemberPlaintext {
 public:
  // Begins a member of `size` ciphertext bytes under the package key and the IV of the
  // current package name; false when its memory cannot be had. `withCrc`: also take the
  // DFU CRC of the plaintext before its last 4 bytes, while each piece is still in the cache.
  bool Start(size_t size, bool withCrc = false);
  // The next piece of ciphertext; the pieces add up to the size given to Start.
  void Add(const uint8_t* cipher, size_t length);
  // The plaintext: without its last block when the padding is wrong, empty when the
  // decryption failed part-way.
  std::vector<uint8_t> Finish();
  // Whether the last Finish found the padding right: false for a wrong package key (and
  // for a wrong IV when the member is a single block).
  bool Padded() const { return m_padded; }
  // The CRC of the last Finish's plaintext but its last 4 bytes, when Start asked for it and
  // the decryption went through.
  std::optional<uint32_t> Crc() const { return m_crc; }

 private:
  // Takes the CRC up to 4 bytes before the end of what is decrypted so far: those bytes
  // stay whatever follows.
  void AdvanceCrc();

  std::optional<MemberDecryptor> m_decryptor;
  std::vector<uint8_t> m_data;
  size_t m_room = 0;  // bytes reserved in m_data
  bool m_ok = true;
  bool m_padded = false;
  std::optional<uint32_t> m_crc;
  size_t m_crcDone = 0;  // plaintext bytes taken into m_crc
};
