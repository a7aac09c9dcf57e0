/*
 * Splits a file that arrives in pieces of any length into its members and decrypts them on the
 * way, without seeking. Feed skips padding and gathers the header block in one state, hands
 * ciphertext to m_plain in the next, and ignores the rest once the chain has ended. Take comes
 * last and only once, as it moves the members out.
 */
#include "package/PpuContainerStream.h"

#include <algorithm>
#include <cstring>
#include <new>

void PpuContainerStream::Feed(const uint8_t* data, size_t length) {
  while (length > 0 && m_state != State::Done) {
    size_t take = length;
    if (m_state == State::Header) {
      if (m_offset < m_header) {
        // After 1000 data bytes from offset 512, m_offset is 1512 and the next header lies at
        // 1536, so 24 bytes are skipped.
        take = static_cast<size_t>(std::min<uint64_t>(length, m_header - m_offset));  // padding
      } else {
        take = std::min(length, m_headerBlock.size() - m_headerFill);
        std::memcpy(m_headerBlock.data() + m_headerFill, data, take);
        m_headerFill += take;
      }
    } else {
      // HeaderComplete lets no size of 0 through, so there is at least one byte to take and the
      // loop moves on.
      take = static_cast<size_t>(std::min<uint64_t>(length, m_dataEnd - m_offset));
      m_plain.Add(data, take);
    }
    data += take;
    length -= take;
    m_offset += take;
    if (m_state == State::Header && m_headerFill == m_headerBlock.size()) {
      HeaderComplete();
    } else if (m_state == State::Data && m_offset == m_dataEnd) {
      MemberComplete();
    }
  }
}

PpuReadMembers PpuContainerStream::Take() {
  if (m_state != State::Done) End(PPU_ERR_READ);  // the file ended early
  return std::move(m_members);
}

void PpuContainerStream::NextHeader(uint64_t position) {
  m_header = position;
  m_headerFill = 0;
  // The first test guards the subtraction, which would wrap around for a position beyond the end.
  if (position > m_fileSize || m_fileSize - position < static_cast<uint64_t>(kPpuBlockSize))
    End(PPU_ERR_READ);
}

void PpuContainerStream::HeaderComplete() {
  const int32_t kind = m_members.entries.empty() ? PPU_ENTRY_CATALOG : PPU_ENTRY_FILE;
  const auto left = static_cast<int64_t>(m_fileSize - m_header);
  try {
    m_entry = std::make_unique<PpuEntry>();
  } catch (const std::bad_alloc&) {
    End(PPU_ERR_NO_MEMORY);
    return;
  }
  const int64_t size = ReadMemberHeader(m_headerBlock.data(), left, kind, m_entry.get());
  if (size == 0) {
    End(PPU_ERR_READ);
    return;
  }
  if (!m_plain.Start(static_cast<size_t>(size), m_suffixCrcs)) {
    End(PPU_ERR_NO_MEMORY);
    return;
  }
  m_state = State::Data;
  m_dataEnd = m_header + kPpuBlockSize + static_cast<uint64_t>(size);
}

void PpuContainerStream::MemberComplete() {
  m_entry->data = m_plain.Finish();
  m_entry->suffixCrc = m_plain.Crc();
  // Has to come before the push, since the list is empty only while the catalog is being finished.
  if (m_members.entries.empty()) m_members.catalogPadded = m_plain.Padded();
  try {
    m_members.entries.push_back(std::move(m_entry));
  } catch (const std::bad_alloc&) {
    End(PPU_ERR_NO_MEMORY);
    return;
  }
  m_state = State::Header;
  const auto size = static_cast<int64_t>(m_dataEnd - m_header - kPpuBlockSize);
  NextHeader(static_cast<uint64_t>(NextMemberPosition(static_cast<int64_t>(m_header), size)));
}

// Members already completed stay available; the one being read is dropped.
void PpuContainerStream::End(int result) {
  m_members.end = result;
  m_state = State::Done;
  m_entry.reset();
}
