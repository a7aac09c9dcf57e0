#pragma once
// A DeviceLibrary that forwards every call to another one and reports the calls that reach a
// terminal: the call, its arguments, its outputs and its result. The script host writes these into
// transcripts.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "device/ForwardingDeviceLibrary.h"

struct LibraryCall {
  std::string name;
  nlohmann::json args;  // inputs
  nlohmann::json out;   // outputs after the call
  uint32_t result = 0;
};

class RecordingDeviceLibrary : public ForwardingDeviceLibrary {
 public:
  using Sink = std::function<void(const LibraryCall&)>;
  RecordingDeviceLibrary(DeviceLibrary& inner, Sink sink)
      : ForwardingDeviceLibrary(inner), m_sink(std::move(sink)) {}

  uint32_t ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                           uint32_t* idsSize) override;
  uint32_t GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength, uint32_t* fwVersion,
                                  uint32_t* loaderVersion, uint32_t* model, uint16_t* word,
                                  uint8_t* info) override;
  uint32_t GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) override;
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override;
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override;
  uint32_t ConfigurationChange(uint32_t eventType, const uint8_t* record, size_t recordLength) override;
  bool LastTerminalStatus(uint8_t* status) override;
  FailureCause LastFailureCause() override;
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;
  bool AbortUpgrade() override;
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override;
  // Passed on unrecorded (ForwardingDeviceLibrary): the events, the backup questions, the DFU
  // state of the last poll (for logs beside the transcript), TerminalBusyBy and
  // TerminalBusyUser (questions to this machine's locks) and the lock calls; none of them
  // reaches a terminal.

 private:
  Sink m_sink;
};

// "0x%08X" of a value, the form transcripts use for codes and version values.
std::string HexText(uint32_t value, int digits = 8);
// Bytes outside printable ASCII (and the backslash) as \xHH, so any device text fits in a transcript.
std::string EscapedBytes(const uint8_t* bytes, size_t length);
