#pragma once
// What a backend or a fake answers for the calls beyond the six of the terminal library that
// it cannot do: nothing known, nothing supported (the meaning of each call is in
// device/DeviceLibrary.h). Wrappers do not use this; they pass every call on
// (device/ForwardingDeviceLibrary.h).
#include <optional>
#include <string>

#include "device/DeviceLibrary.h"

class DeviceLibraryDefaults : public DeviceLibrary {
 public:
  bool LastTerminalStatus(uint8_t* /*status*/) override { return false; }
  bool CommittedBackup(std::string* /*path*/) override { return false; }
  void AllowBackupReplacing(const std::string& /*path*/) override {}
  TerminalAccess AccessOf(const char* /*deviceId*/, uint32_t /*idLength*/) override {
    return TerminalAccess::kOpen;
  }
  std::optional<int> TerminalBusyBy(const char* /*deviceId*/, uint32_t /*idLength*/) override {
    return std::nullopt;
  }
  bool LastDfuState(std::string* /*state*/, uint8_t* /*status*/) override { return false; }
  std::string TerminalBusyUser() override { return {}; }
  // No lock of its own: the guards around a write take the machine's lock.
  uint32_t LockTerminal(const char* /*deviceId*/, uint32_t /*idLength*/) override { return UPG_OK; }
  void UnlockTerminal(const char* /*deviceId*/, uint32_t /*idLength*/) override {}
  std::string LockProblem() override { return {}; }
  std::optional<int> LockRefusedBy() override { return std::nullopt; }
  FailureCause LastFailureCause() override { return FailureCause::kNone; }
  bool AbortUpgrade() override { return false; }
  TerminalResetResult ReturnToRuntimeMode(const char* /*deviceId*/, uint32_t /*idLength*/) override {
    return TerminalResetResult::kNotSupported;
  }
};
