#pragma once
// The records of a loaded update package. Ownership is by RAII; FreePpuPackage and
// FreePpuEntry remain as the named release operations.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int32_t PPU_ENTRY_CATALOG = 0;
constexpr int32_t PPU_ENTRY_FILE = 1;

// The package reader's own codes; they never leave the package subsystem.
constexpr int PPU_ERR_UNKNOWN_TYPE = -3000;
constexpr int PPU_ERR_READ = -3002;
constexpr int PPU_ERR_NO_MEMORY = -3003;

// One element of the catalog's "File list"; absent members stay empty (nullopt).
struct PpuFileInfo {
  std::optional<std::string> subject;
  std::optional<std::string> fileName;
  std::optional<std::string> type;  // "Pretreatment", "Bootloader" or "Firmware"
};

// One member as loaded: its name (".enc" removed for package files), its kind and the
// decrypted bytes. Handed whole to RAVDeviceFirmwareUpgrade.
struct PpuEntry {
  std::array<char, 101> name{};  // at most 100 characters and a terminating NUL
  int32_t kind = PPU_ENTRY_CATALOG;
  std::vector<uint8_t> data;          // decrypted bytes
  std::unique_ptr<PpuFileInfo> info;  // none for the catalog member
  // The DFU CRC of every byte of `data` before its last 4 (where a DFU suffix keeps its CRC),
  // taken while the member was decrypted when the load was asked for it.
  std::optional<uint32_t> suffixCrc;

  uint32_t length() const { return static_cast<uint32_t>(data.size()); }
  std::string Name() const { return std::string(name.data()); }
  // The catalog type of a package file, empty when none.
  std::string Type() const { return info && info->type ? *info->type : std::string(); }
  // First 4 bytes of data, little-endian; 0 when there are fewer.
  uint32_t HeaderWord() const;
};

struct PpuEntryNode {
  std::unique_ptr<PpuEntry> entry;
  std::unique_ptr<PpuEntryNode> next;
  ~PpuEntryNode();  // releases long lists without deep recursion
};

struct PpuVersionNode {
  std::string text;
  std::unique_ptr<PpuVersionNode> next;
  ~PpuVersionNode();
};

struct PpuCatalog {
  std::optional<std::string> catalogVersion;
  std::optional<std::string> ppuHeaderVersion;
  int32_t dfuFilesHavePpuHeader = 0;
  std::optional<std::string> company;
  std::optional<std::string> subject;
  std::optional<std::string> terminalType;
  std::unique_ptr<PpuVersionNode> bootloaderVersions;  // reverse document order
  std::unique_ptr<PpuVersionNode> firmwareVersions;
  std::unique_ptr<PpuVersionNode> alternatePretreatmentVersions;
};

struct PpuPackage {
  std::unique_ptr<PpuEntry> catalogEntry;
  std::unique_ptr<PpuEntryNode> entries;  // installation list
  PpuEntryNode* cursor = nullptr;         // not owned; points into entries
  std::unique_ptr<PpuCatalog> catalog;
  std::array<uint8_t, 512> signature{};
  std::string sha256;  // of the whole file, from the loader's single read (lower-case hex)
};

void FreePpuEntry(std::unique_ptr<PpuEntry> entry);
void FreePpuPackage(std::unique_ptr<PpuPackage> package);

// Number of nodes from `node` to the end of its list.
int CountNodes(const PpuEntryNode* node);
