#pragma once
// A DeviceLibrary that forwards every call to another one and reports the call, its
// arguments, its outputs and its result. The script host writes these into transcripts.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "device/DeviceLibrary.h"

struct LibraryCall {
  std::string name;
  nlohmann::json args;  // inputs
  nlohmann::json out;   // outputs after the call
  uint32_t result = 0;
};

class RecordingDeviceLibrary : public DeviceLibrary {
 public:
  using Sink = std::function<void(const LibraryCall&)>;
  RecordingDeviceLibrary(DeviceLibrary& inner, Sink sink) : m_inner(inner), m_sink(std::move(sink)) {}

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
  DeviceEventSource& Events() override { return m_inner.Events(); }
  bool LastTerminalStatus(uint8_t* status) override;
  bool CommittedBackup(std::string* path) override { return m_inner.CommittedBackup(path); }
  void AllowBackupReplacing(const std::string& path) override { m_inner.AllowBackupReplacing(path); }
  // Not recorded: it tells what the last poll saw, for logs beside the transcript.
  bool LastDfuState(std::string* state, uint8_t* status) override {
    return m_inner.LastDfuState(state, status);
  }
  FailureCause LastFailureCause() override;
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;
  bool AbortUpgrade() override;
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override;
  // Not recorded: a question to this machine's locks, not a call that reaches the terminal.
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override {
    return m_inner.TerminalBusyBy(deviceId, idLength);
  }
  std::string TerminalBusyUser() override { return m_inner.TerminalBusyUser(); }
  uint32_t LockTerminal(const char* deviceId, uint32_t idLength) override {
    return m_inner.LockTerminal(deviceId, idLength);
  }
  void UnlockTerminal(const char* deviceId, uint32_t idLength) override {
    m_inner.UnlockTerminal(deviceId, idLength);
  }
  std::string LockProblem() override { return m_inner.LockProblem(); }
  std::optional<int> LockRefusedBy() override { return m_inner.LockRefusedBy(); }

 private:
  DeviceLibrary& m_inner;
  Sink m_sink;
};

// "0x%08X" of a value, the form transcripts use for codes and version values.
std::string HexText(uint32_t value, int digits = 8);
// Bytes outside printable ASCII (and the backslash) as \xHH, so any device text fits in a transcript.
std::string EscapedBytes(const uint8_t* bytes, size_t length);
