#include "package/MemberPlaintext.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#include "package/DfuSuffix.h"
#include "package/PackageKeys.h"

namespace {

constexpr size_t kBlock = 16;

// Asks for huge pages over the 2 MiB-aligned inside of a large block before it is first
// written. Where the kernel has no transparent huge pages the advice fails and changes
// nothing.
void AdviseHugePages(uint8_t* data, size_t length) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t address = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (address + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (address + length) & ~(kHuge - 1);
  if (end > begin) madvise(data + (begin - address), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)length;
#endif
}

}  // namespace

bool MemberPlaintext::Start(size_t size, bool withCrc) {
  m_data.clear();
  m_ok = true;
  m_crc.reset();
  if (withCrc) m_crc = DfuCrc(nullptr, 0);
  m_crcDone = 0;
  // The update may hand out a held-back block with each piece, hence one block of room.
  m_room = size + kBlock;
  try {
    m_data.reserve(m_room);
  } catch (const std::bad_alloc&) {
    return false;
  }
  AdviseHugePages(m_data.data(), m_room);
  // The key is obtained for every member and its copy wiped at once; the cipher context
  // keeps its own schedule.
  PackageKey key{};
  BuildPackageKey(key.data());
  m_decryptor.emplace(key.data(), PackageIv());
  WipeMemory(key.data(), key.size());
  return true;
}

void MemberPlaintext::Add(const uint8_t* cipher, size_t length) {
  if (!m_ok || !m_decryptor) return;
  // Growing piece by piece zero-fills each stretch right before it is decrypted into, so
  // the fresh pages are faulted in while they are hot in the cache.
  const size_t start = m_data.size();
  m_data.resize(std::min(m_room, start + length + kBlock));
  size_t written = 0;
  m_ok = m_decryptor->Update(cipher, length, m_data.data() + start, &written);
  m_data.resize(start + written);
  AdvanceCrc();
}

void MemberPlaintext::AdvanceCrc() {
  if (!m_crc || m_data.size() < m_crcDone + 4) return;
  const size_t end = m_data.size() - 4;
  m_crc = DfuCrc(m_data.data() + m_crcDone, end - m_crcDone, *m_crc);
  m_crcDone = end;
}

std::vector<uint8_t> MemberPlaintext::Finish() {
  m_padded = false;
  if (!m_ok || !m_decryptor) {
    m_crc.reset();
    m_decryptor.reset();
    m_data.clear();
    return std::move(m_data);
  }
  const size_t start = m_data.size();
  m_data.resize(std::min(m_room, start + kBlock));
  size_t written = 0;
  m_padded = m_decryptor->Finish(m_data.data() + start, &written);
  m_data.resize(start + written);
  AdvanceCrc();
  m_decryptor.reset();
  return std::move(m_data);
}
