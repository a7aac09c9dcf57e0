#include "base/PpuTypes.h"

uint32_t PpuEntry::HeaderWord() const {
  if (data.size() < 4) return 0;
  return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

PpuEntryNode::~PpuEntryNode() {
  std::unique_ptr<PpuEntryNode> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

PpuVersionNode::~PpuVersionNode() {
  std::unique_ptr<PpuVersionNode> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

void FreePpuEntry(std::unique_ptr<PpuEntry> entry) {
  entry.reset();
}

void FreePpuPackage(std::unique_ptr<PpuPackage> package) {
  package.reset();
}

int CountNodes(const PpuEntryNode* node) {
  int n = 0;
  for (; node != nullptr; node = node->next.get()) ++n;
  return n;
}
