#include "package/MemberPlaintext.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "package/DfuSuffix.h"
#include "package/PackageKeys.h"

namespace {

constexpr size_t kBlock = 16;

// Faults in the fresh pages under a stretch of plaintext in one call rather than one fault
// per page: about a fifth less system time here. No huge pages: getting them costs this
// machine kind more than they save (bench/README.md). Where the kernel lacks the advice it
// fails and the pages are faulted in as they are written.
void PopulatePages(uint8_t* data, size_t length) {
#ifdef MADV_POPULATE_WRITE
  static const auto kPage = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t address = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = address & ~(kPage - 1);
  if (length > 0) madvise(reinterpret_cast<void*>(begin), address + length - begin, MADV_POPULATE_WRITE);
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
  const size_t end = std::min(m_room, start + length + kBlock);
  PopulatePages(m_data.data() + start, end - start);
  m_data.resize(end);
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
