#pragma once
// The device library every installer on this machine sees: the backend's calls, with the
// guards of a write around them.
// - The terminal's lock (device/TerminalLock.h), taken before the first request that changes
//   a terminal and kept until this object goes (the end of the attempt): between the parts of
//   a package the terminal leaves the bus and comes back, and no other program may step in.
//   A start or reset that finds the lock taken reaches no terminal.
// - The sleep inhibitor (device/SleepInhibitor.h), from the start of a part (the detach) to
//   its end; where it cannot be had, the installation goes on and that is said once.
#include <functional>
#include <map>
#include <string>

#include "device/ForwardingDeviceLibrary.h"
#include "device/SleepInhibitor.h"
#include "device/TerminalLock.h"

class GuardedDeviceLibrary : public ForwardingDeviceLibrary {
 public:
  // Why a guard cannot be had: the guard ("lock", "sleep") and the reason; said once each.
  using Warn = std::function<void(const std::string& guard, const std::string& reason)>;
  // `lockDirectory`: where the lock files are (TerminalLockDirectory()); empty = no locking.
  // `keepAwake`: take the sleep inhibitor.
  GuardedDeviceLibrary(std::unique_ptr<DeviceLibrary> inner, std::string lockDirectory, Warn warn,
                       bool keepAwake = true);

  // The calls a guard goes with; every other one goes on unchanged. The lock stays until the
  // attempt ends; the inhibitor goes when the part's end is polled.
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override;
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override;
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override;
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;

  bool KeepsAwake() const { return m_inhibitor.Held(); }

 private:
  // Takes the lock of `id` unless this run holds it already; false when another program does.
  bool Lock(const std::string& id);

  void WarnOnce(const std::string& guard, const std::string& reason);

  std::string m_directory;
  Warn m_warn;
  bool m_keepAwake;
  std::map<std::string, bool> m_warned;        // by guard
  std::map<std::string, TerminalLock> m_held;  // by upper-case ID
  SleepInhibitor m_inhibitor;
};
