/*
 * Finds a text by an id that carries both entry and language: the id is folded back to its English
 * id, looked up by binary search in the ordered table, and its block of 98 picks the language.
 */
#include <algorithm>

#include "texts/StringTable.h"

namespace texts {

namespace {

const StringEntry* FindEntry(int englishId) {
  const auto& entries = StringEntries();
  auto it = std::lower_bound(entries.begin(), entries.end(), englishId,
                             [](const StringEntry& e, int id) { return e.id < id; });
  return (it != entries.end() && it->id == englishId) ? &*it : nullptr;
}

}  // namespace

bool HasString(int id) {
  if (id < 96 || id > 389) return false;
  return FindEntry(96 + (id - 96) % 98) != nullptr;
}

std::string LoadString(int id) {
  if (!HasString(id)) return {};
  // Id 300 is 204 past 96: 204 % 98 = 8 gives entry 104, 204 / 98 = 2 gives French. HasString has
  // already found the entry, so e is not null.
  const StringEntry* e = FindEntry(96 + (id - 96) % 98);
  switch ((id - 96) / 98) {
    case 0: return e->english;
    case 1: return e->german;
    default: return e->french;
  }
}

}  // namespace texts
