/*
 * Keeps device strings in a map keyed by enumeration number, with one mutex around each access.
 * `Find` returns a copy, so a later purge leaves the caller's strings intact.
 */
#include "device/usb/ListedStrings.h"

#include <algorithm>

std::optional<ListedStrings> ListedStringsByEnumeration::Find(uint64_t enumeration) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_strings.find(enumeration);
  if (it == m_strings.end()) return std::nullopt;
  return it->second;
}

void ListedStringsByEnumeration::Keep(uint64_t enumeration, ListedStrings strings) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strings[enumeration] = std::move(strings);
}

void ListedStringsByEnumeration::KeepOnly(const std::vector<uint64_t>& present) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // `erase` returns the next entry, which keeps the loop valid; an empty `present` clears the map.
  for (auto it = m_strings.begin(); it != m_strings.end();)
    it = std::find(present.begin(), present.end(), it->first) == present.end() ? m_strings.erase(it) : ++it;
}
