/*
 * Builds singly linked version and entry lists in the order given, each node owning the next, and
 * finds an entry node by position.
 */
#pragma once
// Small packages and version lists for the compatibility tests.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "base/PpuTypes.h"

namespace compat_test {

inline std::unique_ptr<PpuVersionNode> List(std::initializer_list<const char*> texts) {
  std::unique_ptr<PpuVersionNode> head;
  // The empty owning slot for the next node: first head, then the last node's next. With no texts,
  // head stays null.
  std::unique_ptr<PpuVersionNode>* tail = &head;
  for (const char* t : texts) {
    *tail = std::make_unique<PpuVersionNode>();
    (*tail)->text = t;
    tail = &(*tail)->next;
  }
  return head;
}

struct EntrySpec {
  std::string type;
  std::vector<uint8_t> data;
};

// A package with a catalog, the given installation list and the cursor at its head.
inline std::unique_ptr<PpuPackage> Package(const std::vector<EntrySpec>& entries) {
  auto package = std::make_unique<PpuPackage>();
  package->catalog = std::make_unique<PpuCatalog>();
  std::unique_ptr<PpuEntryNode>* tail = &package->entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto node = std::make_unique<PpuEntryNode>();
    node->entry = std::make_unique<PpuEntry>();
    // The index keeps entries of one type apart: "FW" at index 1 becomes "FW1.dfu". The whole name
    // must fit the entry's name field.
    const std::string name = entries[i].type + std::to_string(i) + ".dfu";
    std::copy(name.begin(), name.end(), node->entry->name.begin());
    node->entry->kind = PPU_ENTRY_FILE;
    node->entry->data = entries[i].data;
    node->entry->info = std::make_unique<PpuFileInfo>();
    node->entry->info->type = entries[i].type;
    *tail = std::move(node);
    tail = &(*tail)->next;
  }
  package->cursor = package->entries.get();
  return package;
}

// An index past the end gives null: with two entries, 1 is the second and 2 is null. The package
// keeps ownership.
inline PpuEntryNode* NodeAt(PpuPackage& package, int index) {
  PpuEntryNode* node = package.entries.get();
  while (index-- > 0 && node) node = node->next.get();
  return node;
}

}  // namespace compat_test
