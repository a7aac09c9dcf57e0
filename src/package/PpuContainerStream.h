#pragma once
// The members of a container taken from consecutive pieces of the file, so that one read
// of the file can feed both the signature digest and the decryption. Every member the
// header chain reaches is decrypted, without knowing yet how many the catalog names; the
// catalog parse then takes as many as it needs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/PpuTypes.h"
#include "package/MemberPlaintext.h"
#include "package/PpuContainer.h"

// The members read in container order (the catalog first), and the result that a read of
// the member after the last of them gives: PPU_ERR_READ where the header chain ends or a
// header is damaged, PPU_ERR_NO_MEMORY where a member's memory could not be had.
struct PpuReadMembers {
  std::vector<std::unique_ptr<PpuEntry>> entries;
  int end = PPU_ERR_READ;
  bool catalogPadded = false;  // the catalog's padding was right
};

class PpuContainerStream {
 public:
  // `suffixCrcs`: every member also gets the CRC its DFU suffix would carry (suffixCrc).
  explicit PpuContainerStream(uint64_t fileSize, bool suffixCrcs = false)
      : m_fileSize(fileSize), m_suffixCrcs(suffixCrcs) {
    NextHeader(0);
  }

  // The next piece of the file; pieces follow each other from offset 0.
  void Feed(const uint8_t* data, size_t length);
  // The members once the whole file was fed.
  PpuReadMembers Take();

 private:
  enum class State { Header, Data, Done };

  void HeaderComplete();
  void MemberComplete();
  // Moves on to the header at `position`, or ends the chain when no header fits there.
  void NextHeader(uint64_t position);
  void End(int result);

  uint64_t m_fileSize;
  bool m_suffixCrcs;
  uint64_t m_offset = 0;  // file offset of the next byte fed
  uint64_t m_header = 0;  // offset of the current member's header
  State m_state = State::Header;
  std::array<char, kPpuBlockSize> m_headerBlock{};
  size_t m_headerFill = 0;
  uint64_t m_dataEnd = 0;
  std::unique_ptr<PpuEntry> m_entry;
  MemberPlaintext m_plain;
  PpuReadMembers m_members;
};
