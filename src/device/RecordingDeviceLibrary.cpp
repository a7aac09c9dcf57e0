#include "device/RecordingDeviceLibrary.h"

#include <cstdio>
#include <cstring>

#include "base/PpuTypes.h"
#include "base/PrintableText.h"
#include "device/DeviceListBuffers.h"
#include "device/DeviceNotification.h"

namespace {

// The device id as the library receives it: up to the first NUL within its length.
std::string IdText(const char* id, uint32_t length) {
  if (id == nullptr) return {};
  // An id that fills its whole length without a NUL is taken in full, without reading beyond it.
  return std::string(id, strnlen(id, length));
}

// Texts of a NUL-separated list closed by an empty text, never past `size`.
nlohmann::json TextList(const char* buffer, uint32_t size) {
  return ReadTextList(buffer, size);
}

}  // namespace

std::string EscapedBytes(const uint8_t* bytes, size_t length) {
  return texts::PrintableText(std::string_view(reinterpret_cast<const char*>(bytes), length),
                              texts::PrintKeeps::kAscii);
}

std::string HexText(uint32_t value, int digits) {
  char buf[16];
  // The digits are a minimum width, filled with zeros: 0x1A with 4 digits gives 0x001A, and a
  // longer value is not cut.
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

uint32_t RecordingDeviceLibrary::ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                                                 uint32_t* idsSize) {
  LibraryCall call{"ListVESKDevices", {}, {}, 0};
  // Tells a fill (true) from a size query with null buffers (false).
  call.args["buffers"] = descriptions != nullptr && ids != nullptr;
  call.args["descriptionsSize"] = descriptionsSize ? *descriptionsSize : 0;
  call.args["idsSize"] = idsSize ? *idsSize : 0;
  // Kept from before the call, since the library writes its own sizes through the same pointers.
  // The texts are later read within what the caller provided, not within what the library
  // reported.
  const uint32_t descCapacity = descriptionsSize ? *descriptionsSize : 0;
  const uint32_t idCapacity = idsSize ? *idsSize : 0;
  call.result = m_inner.ListVESKDevices(descriptions, descriptionsSize, ids, idsSize);
  call.out["descriptionsSize"] = descriptionsSize ? *descriptionsSize : 0;
  call.out["idsSize"] = idsSize ? *idsSize : 0;
  // A size query or a failed fill has no texts to read, so only its sizes are recorded.
  if (call.result == 0 && descriptions != nullptr && ids != nullptr) {
    call.out["descriptions"] = TextList(descriptions, descCapacity);
    call.out["ids"] = TextList(ids, idCapacity);
  }
  m_sink(call);
  return call.result;
}

uint32_t RecordingDeviceLibrary::GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength,
                                                        uint32_t* fwVersion, uint32_t* loaderVersion,
                                                        uint32_t* model, uint16_t* word, uint8_t* info) {
  LibraryCall call{"GetwBCDDeviceFWVersion", {}, {}, 0};
  call.args["id"] = IdText(deviceId, idLength);
  call.args["length"] = idLength;
  call.result =
      m_inner.GetwBCDDeviceFWVersion(deviceId, idLength, fwVersion, loaderVersion, model, word, info);
  // Outputs are recorded even when the call failed, so the record shows what was left in the
  // caller's variables.
  if (fwVersion) call.out["fw"] = HexText(*fwVersion);
  if (loaderVersion) call.out["loader"] = HexText(*loaderVersion);
  if (model) call.out["model"] = *model;
  if (info)
    call.out["info"] = EscapedBytes(info, strnlen(reinterpret_cast<const char*>(info), kDeviceInfoSize));
  call.out["result"] = HexText(call.result);
  m_sink(call);
  return call.result;
}

uint32_t RecordingDeviceLibrary::GetDFUAttributes(const char* deviceId, uint32_t idLength,
                                                  uint32_t* attributes) {
  LibraryCall call{"GetDFUAttributes", {}, {}, 0};
  call.args["id"] = IdText(deviceId, idLength);
  call.args["length"] = idLength;
  call.result = m_inner.GetDFUAttributes(deviceId, idLength, attributes);
  if (attributes) call.out["attributes"] = *attributes;
  m_sink(call);
  return call.result;
}

uint32_t RecordingDeviceLibrary::RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength,
                                                          const PpuEntry* entry, const char* backupPath) {
  LibraryCall call{"RAVDeviceFirmwareUpgrade", {}, {}, 0};
  call.args["id"] = IdText(deviceId, idLength);
  call.args["length"] = idLength;
  // A null entry or backup path becomes a JSON null, which keeps a missing backup path distinct
  // from an empty one.
  call.args["entry"] = entry ? nlohmann::json(entry->Name()) : nlohmann::json(nullptr);
  call.args["backup"] = backupPath ? nlohmann::json(backupPath) : nlohmann::json(nullptr);
  call.result = m_inner.RAVDeviceFirmwareUpgrade(deviceId, idLength, entry, backupPath);
  call.out["result"] = HexText(call.result);
  m_sink(call);
  return call.result;
}

uint32_t RecordingDeviceLibrary::GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase,
                                                  int32_t* status) {
  LibraryCall call{"GetUpgradeStatus", {}, {}, 0};
  // Each poll is recorded, including those that return 0 while the part is still running.
  call.result = m_inner.GetUpgradeStatus(bytes, percent, phase, status);
  if (bytes) call.out["bytes"] = *bytes;
  if (percent) call.out["percent"] = *percent;
  if (phase) call.out["phase"] = *phase;
  if (status) call.out["status"] = *status;
  m_sink(call);
  return call.result;
}

uint32_t RecordingDeviceLibrary::ConfigurationChange(uint32_t eventType, const uint8_t* record,
                                                     size_t recordLength) {
  LibraryCall call{"ConfigurationChange", {}, {}, 0};
  call.args["event"] = HexText(eventType, 4);
  // The record is parsed only for the note: one too short to parse just leaves the name out, and
  // the inner library gets the original bytes either way.
  if (auto view = ReadInterfaceRecord(record, recordLength)) call.args["name"] = view->name;
  call.result = m_inner.ConfigurationChange(eventType, record, recordLength);
  m_sink(call);
  return call.result;
}

bool RecordingDeviceLibrary::LastTerminalStatus(uint8_t* status) {
  // A local byte takes the answer, so it can be recorded even when the caller passes null. The
  // caller's own byte is written only when a status is known.
  uint8_t byte = 0;
  const bool known = m_inner.LastTerminalStatus(&byte);
  // No argument is added later, so an empty object is given outright; a default JSON value would
  // stay null.
  LibraryCall call{"LastTerminalStatus", nlohmann::json::object(), {}, known ? 1u : 0u};
  if (known) call.out["status"] = byte;
  m_sink(call);
  if (known && status) *status = byte;
  return known;
}

// Recorded only when there is a cause: most failures have none to add.
FailureCause RecordingDeviceLibrary::LastFailureCause() {
  const FailureCause cause = m_inner.LastFailureCause();
  if (cause != FailureCause::kNone)
    m_sink(LibraryCall{"LastFailureCause", nlohmann::json::object(), {}, static_cast<uint32_t>(cause)});
  return cause;
}

TerminalResetResult RecordingDeviceLibrary::ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) {
  LibraryCall call{"ReturnToRuntimeMode", {}, {}, 0};
  // The keys are deviceId and idLength here and in AccessOf, but id and length in the calls above;
  // a reader of the records has to know both.
  call.args["deviceId"] = IdText(deviceId, idLength);
  call.args["idLength"] = idLength;
  const TerminalResetResult r = m_inner.ReturnToRuntimeMode(deviceId, idLength);
  call.result = static_cast<uint32_t>(r);
  m_sink(call);
  return r;
}

bool RecordingDeviceLibrary::AbortUpgrade() {
  const bool stopped = m_inner.AbortUpgrade();
  // For a yes-or-no call the recorded result is 1 for yes, so 0 here means that nothing was
  // stopped, not success.
  m_sink(LibraryCall{"AbortUpgrade", nlohmann::json::object(), {}, stopped ? 1u : 0u});
  return stopped;
}

TerminalAccess RecordingDeviceLibrary::AccessOf(const char* deviceId, uint32_t idLength) {
  const TerminalAccess access = m_inner.AccessOf(deviceId, idLength);
  // Asked at every fill of the list: only a terminal that cannot be opened is worth a line.
  if (access != TerminalAccess::kOpen) {
    // The result is the number of the access value, and the caller gets the same value whether or
    // not it is recorded.
    LibraryCall call{"AccessOf", {}, {}, static_cast<uint32_t>(access)};
    call.args["deviceId"] = IdText(deviceId, idLength);
    call.args["idLength"] = idLength;
    m_sink(call);
  }
  return access;
}
