#pragma once
// The base of every DeviceLibrary wrapper: each call goes on to the inner library unchanged.
// A wrapper overrides only the calls it adds to and calls the base for the rest of the work,
// so no call can be forgotten on the way; a call added to DeviceLibrary is forwarded here,
// once, or nothing that wraps a library compiles.
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceLibrary.h"

class ForwardingDeviceLibrary : public DeviceLibrary {
 public:
  explicit ForwardingDeviceLibrary(DeviceLibrary& inner) : m_inner(inner) {}
  // The wrapper owns the library it passes the calls to.
  explicit ForwardingDeviceLibrary(std::unique_ptr<DeviceLibrary> inner)
      : m_owned(std::move(inner)), m_inner(*m_owned) {}

  uint32_t ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                           uint32_t* idsSize) override {
    return m_inner.ListVESKDevices(descriptions, descriptionsSize, ids, idsSize);
  }
  uint32_t GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength, uint32_t* fwVersion,
                                  uint32_t* loaderVersion, uint32_t* model, uint16_t* word,
                                  uint8_t* info) override {
    return m_inner.GetwBCDDeviceFWVersion(deviceId, idLength, fwVersion, loaderVersion, model, word, info);
  }
  uint32_t GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) override {
    return m_inner.GetDFUAttributes(deviceId, idLength, attributes);
  }
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override {
    return m_inner.RAVDeviceFirmwareUpgrade(deviceId, idLength, entry, backupPath);
  }
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override {
    return m_inner.GetUpgradeStatus(bytes, percent, phase, status);
  }
  uint32_t ConfigurationChange(uint32_t eventType, const uint8_t* record, size_t recordLength) override {
    return m_inner.ConfigurationChange(eventType, record, recordLength);
  }
  DeviceEventSource& Events() override { return m_inner.Events(); }

  bool LastTerminalStatus(uint8_t* status) override { return m_inner.LastTerminalStatus(status); }
  bool CommittedBackup(std::string* path) override { return m_inner.CommittedBackup(path); }
  void AllowBackupReplacing(const std::string& path) override { m_inner.AllowBackupReplacing(path); }
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override {
    return m_inner.AccessOf(deviceId, idLength);
  }
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override {
    return m_inner.TerminalBusyBy(deviceId, idLength);
  }
  bool LastDfuState(std::string* state, uint8_t* status) override {
    return m_inner.LastDfuState(state, status);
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
  FailureCause LastFailureCause() override { return m_inner.LastFailureCause(); }
  bool AbortUpgrade() override { return m_inner.AbortUpgrade(); }
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override {
    return m_inner.ReturnToRuntimeMode(deviceId, idLength);
  }

 private:
  std::unique_ptr<DeviceLibrary> m_owned;  // before m_inner: it is bound to it

 protected:
  DeviceLibrary& m_inner;
};
