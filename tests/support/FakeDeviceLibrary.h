/*
 * Each override answers from public fields that a test sets beforehand and reads back afterwards.
 * Result codes and status answers are queues consumed from the front, while versions and
 * attributes are standing answers that can be asked for repeatedly. Listing takes two steps: a
 * call with a null buffer reports sizes, and a second call fills the buffers up to the sizes
 * passed in. Nothing is locked, so a test must not change fields while another thread is calling
 * in.
 */
#pragma once
// A DeviceLibrary with programmable answers for tests. Terminals are given as
// (description, id) pairs, or as raw buffers when a test needs malformed ones; scripted
// result codes are taken in order and default to 0. Every call is recorded, and with
// `journal` set (e.g. to a FakeDialogHost's journal) also appended there in call order.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/PpuTypes.h"
#include "device/DeviceLibraryDefaults.h"

namespace testing_support {

struct FakeVersionAnswer {
  uint32_t result = 0;
  uint32_t fwVersion = 0xFFFFFFFF;
  uint32_t loaderVersion = 0xFFFFFFFF;
  uint32_t model = 710;
  uint16_t word = 0;
  std::vector<uint8_t> info;  // copied into the 130-byte buffer, cut to fit
};

struct FakeStatusAnswer {
  uint32_t result = 0;  // nonzero = the installation has ended
  uint32_t bytes = 0;
  uint32_t percent = 0;
  uint32_t phase = kPhaseInit;
  int32_t status = 0;
};

struct FakeUpgradeCall {
  std::string deviceId;
  uint32_t idLength = 0;
  // Copied during the call, so it can be checked after the entry is gone; empty when the entry was
  // null.
  std::string entryName;
  // Unset when the caller passed null, which keeps "no backup" apart from an empty path.
  std::optional<std::string> backupPath;
};

struct FakeConfigurationChange {
  uint32_t eventType = 0;
  std::vector<uint8_t> record;
};

class FakeEventSource : public DeviceEventSource {
 public:
  std::vector<DeviceEvent> pending;
  std::optional<uint64_t> due;
  std::optional<uint64_t> NextDueMs() const override { return due; }
  // Hands over everything pending whatever `due` says, and leaves `due` set; a test that wants no
  // further wake-up clears it itself.
  std::vector<DeviceEvent> TakeDueEvents() override { return std::exchange(pending, {}); }
};

class FakeDeviceLibrary : public DeviceLibraryDefaults {
 public:
  // ---- ListVESKDevices ----
  std::vector<std::pair<std::string, std::string>> terminals;  // description, id
  // Each list is replaced on its own, and the size query then reports the raw buffer's size too.
  std::optional<std::vector<char>> rawDescriptions;            // replace the encoded lists
  std::optional<std::vector<char>> rawIds;
  std::deque<uint32_t> sizeQueryResults;  // results of the size query, 0 when empty
  std::deque<uint32_t> fillResults;       // results of the fill call, 0 when empty
  int sizeQueries = 0;
  int fills = 0;

  // ---- GetwBCDDeviceFWVersion, by device id (letter case ignored) ----
  std::map<std::string, FakeVersionAnswer> versions;
  // Answer for an id that has no entry in `versions`.
  FakeVersionAnswer defaultVersions;
  std::vector<std::pair<std::string, uint32_t>> versionQueries;  // id, length

  // ---- GetDFUAttributes ----
  uint32_t attributesResult = 0;
  uint32_t attributes = 0;
  int attributeQueries = 0;

  // ---- RAVDeviceFirmwareUpgrade ----
  std::deque<uint32_t> upgradeResults;
  std::vector<FakeUpgradeCall> upgrades;

  // ---- GetUpgradeStatus: answers in order, the last one repeats ----
  std::deque<FakeStatusAnswer> statusAnswers;
  // Until a scripted answer is taken this holds the defaults: result 0, phase kPhaseInit.
  FakeStatusAnswer lastStatus;
  int statusPolls = 0;

  // ---- ConfigurationChange ----
  std::vector<FakeConfigurationChange> configurationChanges;

  FakeEventSource events;
  // Not owned; the vector must outlive the calls made here. Null turns journalling off.
  std::vector<std::string>* journal = nullptr;

  void SetVersions(const std::string& deviceId, FakeVersionAnswer answer) {
    // Lookups use the upper-case id, so an entry put into `versions` directly under "00ab" would
    // not be found, while one set here is stored as "00AB".
    versions[Upper(deviceId)] = std::move(answer);
  }

  // NUL-terminated texts closed by an empty one.
  static std::vector<char> EncodeList(const std::vector<std::string>& texts) {
    // {"A", "BC"} becomes A 0 B C 0 0, six bytes; no texts at all give a single NUL. An empty text
    // in the middle reads as the end of the list.
    std::vector<char> out;
    for (const std::string& t : texts) {
      out.insert(out.end(), t.begin(), t.end());
      out.push_back('\0');
    }
    out.push_back('\0');
    return out;
  }

  uint32_t ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                           uint32_t* idsSize) override {
    const bool sizeQuery = descriptions == nullptr || ids == nullptr;
    Note(sizeQuery ? "ListVESKDevices sizes" : "ListVESKDevices fill");
    const std::vector<char> desc = DescriptionBytes();
    const std::vector<char> idBytes = IdBytes();
    if (sizeQuery) {
      ++sizeQueries;
      const uint32_t result = Take(sizeQueryResults);
      // The sizes are written even when the scripted result is an error.
      if (descriptionsSize) *descriptionsSize = static_cast<uint32_t>(desc.size());
      if (idsSize) *idsSize = static_cast<uint32_t>(idBytes.size());
      return result;
    }
    ++fills;
    const uint32_t result = Take(fillResults);
    // A failed fill leaves both buffers untouched.
    if (result != 0) return result;
    // Here the sizes are capacities, so both pointers must be valid; they are not updated. A
    // buffer that is too small gets a cut list and the result is still 0.
    CopyOut(descriptions, desc, *descriptionsSize);
    CopyOut(ids, idBytes, *idsSize);
    return 0;
  }

  uint32_t GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength, uint32_t* fwVersion,
                                  uint32_t* loaderVersion, uint32_t* model, uint16_t* word,
                                  uint8_t* info) override {
    // Reads at most 16 bytes, so an id filling its field without a NUL is accepted. `idLength` is
    // only recorded, not used for reading.
    const std::string id = deviceId ? std::string(deviceId, strnlen(deviceId, 16)) : std::string();
    versionQueries.emplace_back(id, idLength);
    Note("GetwBCDDeviceFWVersion " + id);
    auto it = versions.find(Upper(id));
    const FakeVersionAnswer& a = it == versions.end() ? defaultVersions : it->second;
    if (fwVersion) *fwVersion = a.fwVersion;
    if (loaderVersion) *loaderVersion = a.loaderVersion;
    if (model) *model = a.model;
    if (word) *word = a.word;
    if (info) {
      // The whole buffer is cleared first, so a short `info` is followed by zeros; the caller must
      // provide kDeviceInfoSize bytes.
      std::memset(info, 0, kDeviceInfoSize);
      if (!a.info.empty()) std::memcpy(info, a.info.data(), std::min(a.info.size(), kDeviceInfoSize));
    }
    // The outputs above are filled in even when this result is nonzero.
    return a.result;
  }

  uint32_t GetDFUAttributes(const char* deviceId, uint32_t, uint32_t* attrs) override {
    ++attributeQueries;
    Note(std::string("GetDFUAttributes ") + (deviceId ? deviceId : ""));
    if (attrs) *attrs = attributes;
    return attributesResult;
  }

  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override {
    FakeUpgradeCall call;
    call.deviceId = deviceId ? std::string(deviceId, strnlen(deviceId, 16)) : std::string();
    call.idLength = idLength;
    call.entryName = entry ? entry->Name() : std::string();
    if (backupPath) call.backupPath = backupPath;
    // Recorded before the result is taken, so refused upgrades are listed as well.
    upgrades.push_back(call);
    Note("RAVDeviceFirmwareUpgrade " + call.entryName);
    return Take(upgradeResults);
  }

  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override {
    ++statusPolls;
    // With two answers scripted, the third poll and later ones repeat the second.
    if (!statusAnswers.empty()) {
      lastStatus = statusAnswers.front();
      statusAnswers.pop_front();
    }
    if (bytes) *bytes = lastStatus.bytes;
    if (percent) *percent = lastStatus.percent;
    if (phase) *phase = lastStatus.phase;
    if (status) *status = lastStatus.status;
    return lastStatus.result;
  }

  uint32_t ConfigurationChange(uint32_t eventType, const uint8_t* record, size_t recordLength) override {
    FakeConfigurationChange change{eventType, {}};
    // The bytes are copied, so the caller may reuse its buffer; a null record is kept as an empty
    // one.
    if (record) change.record.assign(record, record + recordLength);
    configurationChanges.push_back(std::move(change));
    Note("ConfigurationChange");
    return 0;
  }

  DeviceEventSource& Events() override { return events; }

 private:
  static std::string Upper(std::string s) {
    // Without the cast, a negative char would be undefined behaviour in toupper.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  // Writes what fits into the caller's buffer, never more than its size.
  static void CopyOut(char* out, const std::vector<char>& bytes, uint32_t capacity) {
    // Six bytes into a capacity of four copies the first four, with no NUL added.
    const size_t n = std::min<size_t>(bytes.size(), capacity);
    if (n != 0) std::memcpy(out, bytes.data(), n);
  }
  static uint32_t Take(std::deque<uint32_t>& results) {
    // An exhausted script means success, so a test lists results only up to the last failure it
    // needs: {0, 5} fails the second call alone.
    if (results.empty()) return 0;
    const uint32_t r = results.front();
    results.pop_front();
    return r;
  }
  std::vector<char> DescriptionBytes() const {
    if (rawDescriptions) return *rawDescriptions;
    std::vector<std::string> texts;
    for (const auto& t : terminals) texts.push_back(t.first);
    return EncodeList(texts);
  }
  std::vector<char> IdBytes() const {
    if (rawIds) return *rawIds;
    std::vector<std::string> texts;
    for (const auto& t : terminals) texts.push_back(t.second);
    return EncodeList(texts);
  }
  void Note(const std::string& what) {
    if (journal) journal->push_back(what);
  }
};

}  // namespace testing_support
