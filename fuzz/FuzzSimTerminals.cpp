// Simulation files are written by hand for demonstrations and training: any file must load
// or be refused with a message, and a loaded library must answer the wizard's calls, run an
// installation and raise its bus notifications without harm.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/PpuTypes.h"
#include "device/DeviceNotification.h"
#include "device/sim/SimDeviceLibrary.h"
#include "package/DfuSuffix.h"
#include "scenario/VirtualClock.h"

namespace {

// Backups of the simulated terminals land here, never beside the caller's files.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zozi-fuzz-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The next NUL-terminated text of a list, checked to end inside its buffer.
std::string NextText(const std::vector<char>& buffer, size_t* at) {
  FUZZ_CHECK(*at < buffer.size());
  const size_t length = strnlen(buffer.data() + *at, buffer.size() - *at);
  FUZZ_CHECK(*at + length < buffer.size());
  std::string text(buffer.data() + *at, length);
  *at += length + 1;
  return text;
}

// Lists the terminals as FillDeviceList does: sizes first, then the fill, retried while
// the sizes grow (a few times only: a file may ask for many retries).
bool ListAll(DeviceLibrary& library, std::vector<std::string>* ids) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint32_t descriptionsSize = 0, idsSize = 0;
    if (library.ListVESKDevices(nullptr, &descriptionsSize, nullptr, &idsSize) != 0) return false;
    FUZZ_CHECK(descriptionsSize >= 1 && idsSize >= 1);
    std::vector<char> descriptions(descriptionsSize), idBuffer(idsSize);
    const uint32_t rc =
        library.ListVESKDevices(descriptions.data(), &descriptionsSize, idBuffer.data(), &idsSize);
    if (rc == kErrorMoreData) continue;
    if (rc != 0) return false;
    // Entry i of both lists is one terminal; a description may be empty, an id may not.
    ids->clear();
    size_t idAt = 0, descriptionAt = 0;
    for (std::string id = NextText(idBuffer, &idAt); !id.empty(); id = NextText(idBuffer, &idAt)) {
      FUZZ_CHECK(id.size() <= kDeviceIdLength);
      NextText(descriptions, &descriptionAt);
      ids->push_back(id);
    }
    FUZZ_CHECK(NextText(descriptions, &descriptionAt).empty());
    return true;
  }
  return false;
}

void Identify(DeviceLibrary& library, const std::string& id) {
  char deviceId[kDeviceIdLength + 1] = {};
  std::memcpy(deviceId, id.data(), std::min<size_t>(id.size(), kDeviceIdLength));
  uint32_t fw = 0, loader = 0, model = 0, attributes = 0;
  uint16_t word = 0;
  std::vector<uint8_t> info(kDeviceInfoSize);
  library.GetwBCDDeviceFWVersion(deviceId, kDeviceIdLength, &fw, &loader, &model, &word, info.data());
  library.GetDFUAttributes(deviceId, kDeviceIdLength, &attributes);
}

// A small download file with a valid suffix for any vendor.
std::unique_ptr<PpuEntry> MakePart() {
  auto entry = std::make_unique<PpuEntry>();
  std::memcpy(entry->name.data(), "firmware.dfu", 12);
  entry->kind = PPU_ENTRY_FILE;
  entry->data.assign(400, 0);
  entry->data[2] = 1;  // versioned header, kind 1
  entry->data[3] = 1;
  AppendDfuSuffix(entry->data, 0xFFFF, 0xFFFF, 0xFFFF);
  entry->info = std::make_unique<PpuFileInfo>();
  entry->info->type = "Firmware";
  return entry;
}

// Lets virtual time pass in steps, handing every notification back as the wizard does.
void Run(DeviceLibrary& library, VirtualClock& clock, bool installing) {
  for (int step = 0; step < 2000; ++step) {
    if (installing) {
      uint32_t bytes = 0, percent = 0, phase = 0;
      int32_t status = 0;
      if (library.GetUpgradeStatus(&bytes, &percent, &phase, &status) != 0) installing = false;
    }
    const std::optional<uint64_t> due = library.Events().NextDueMs();
    if (!installing && !due) return;
    // Polls every 10 ms while installing (about 20 s in all), else straight to the next event.
    uint64_t next = clock.NowMs() + 10;
    if (!installing && due) next = std::max(*due, clock.NowMs());
    clock.Set(next);
    for (const DeviceEvent& event : library.Events().TakeDueEvents()) {
      FUZZ_CHECK(ReadInterfaceRecord(event.record.data(), event.record.size()).has_value());
      library.ConfigurationChange(event.type, event.record.data(), event.record.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const MemoryFile file("terminals.json");
  static const ScratchDir scratch;
  FUZZ_CHECK(!scratch.path.empty());
  file.Write(data, size);

  VirtualClock clock;
  std::string error;
  std::unique_ptr<SimDeviceLibrary> library = LoadSimDeviceLibrary(file.Path(), clock, &error);
  if (!library) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::vector<std::string> ids;
  if (!ListAll(*library, &ids)) return 0;
  for (const std::string& id : ids) Identify(*library, id);
  if (ids.empty()) {
    Run(*library, clock, false);
    return 0;
  }

  const std::unique_ptr<PpuEntry> part = MakePart();
  const std::string backup = scratch.path + "/terminal.bak";
  char deviceId[kDeviceIdLength + 1] = {};
  std::memcpy(deviceId, ids[0].data(), std::min<size_t>(ids[0].size(), kDeviceIdLength));
  const bool started =
      library->RAVDeviceFirmwareUpgrade(deviceId, kDeviceIdLength, part.get(), backup.c_str()) == 0;
  Run(*library, clock, started);
  std::vector<std::string> after;
  if (ListAll(*library, &after))
    for (const std::string& id : after) Identify(*library, id);
  std::error_code ec;
  std::filesystem::remove(backup, ec);
  return 0;
}
