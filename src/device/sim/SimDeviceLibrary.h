#pragma once
// Simulated terminals behind the terminal library's six calls. Everything happens in the
// time of the host's clock: the script host passes a virtual clock, the window the real one.
// The JSON format is described in docs/simulator.md.
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/BackupFile.h"
#include "device/Clock.h"
#include "device/DeviceLibraryDefaults.h"
#include "device/sim/SimConfig.h"
#include "device/sim/SimInstallation.h"

class SimDeviceLibrary : public DeviceLibraryDefaults {
 public:
  SimDeviceLibrary(SimConfig config, const Clock& clock);
  ~SimDeviceLibrary() override;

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
  DeviceEventSource& Events() override;
  // A terminal that was left in DFU mode ("inDfuMode") leaves the bus and returns at once,
  // in run-time mode unless its firmware does not start.
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;
  // Before the download: the terminal's loader is reset (or its detach undone) and it comes
  // back running its firmware, as after a failed PIN dialogue.
  bool AbortUpgrade() override;
  bool CommittedBackup(std::string* path) override;
  void AllowBackupReplacing(const std::string& path) override { m_replaceAllowed = path; }
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override;
  std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) override;
  FailureCause LastFailureCause() override { return m_failureCause; }
  // The DFU state a loader would have answered the last poll in, from the simulated course.
  bool LastDfuState(std::string* state, uint8_t* status) override;

  // For tests and the transcript: notifications handed back by the wizard so far.
  int ForwardedCount() const { return m_forwarded; }
  // The interface name a terminal's notifications carry (runtime or DFU product id).
  std::string InterfaceName(size_t terminal, bool dfuMode) const;
  size_t TerminalCount() const { return m_terminals.size(); }

 private:
  struct Terminal {
    SimTerminalSpec spec;
    std::string id;  // as listed now
    bool present = true;
    bool dfuMode = false;
    bool pulled = false;        // unplugged by an event until plugged in again
    bool afterInstall = false;  // an installation has reported its end: readBack answers apply
    size_t versionCursor = 0, versionUsed = 0;
    size_t readBackCursor = 0, readBackUsed = 0;
    size_t startCursor = 0;
    size_t installs = 0;  // installations started on it
  };
  struct Action {
    uint64_t atMs = 0;
    std::function<void()> run;
    uint64_t generation = 0;  // of the installation it belongs to; 0 = none
  };
  class EventQueue;

  void Advance();
  void Schedule(uint64_t atMs, std::function<void()> run, uint64_t generation = 0);
  void DropCourse();  // the running installation's bus changes will not happen
  void Notify(uint64_t atMs, size_t terminal, uint32_t type);
  void Plug(uint64_t atMs, size_t terminal, bool present, bool dfuMode, bool byUser);
  void ScheduleCourse(const std::vector<SimTimedMilestone>& milestones);
  void OnMilestone(const SimTimedMilestone& m);
  void FailInstallation(uint64_t atMs, int32_t status);
  void ApplyPart(Terminal& t);
  // The terminal's firmware image, made when first asked for (a backup or its size): most
  // runs never upload, and every terminal would pay for it at each start.
  const std::vector<uint8_t>& Firmware(Terminal& t);
  Terminal* Find(const char* deviceId, uint32_t idLength);
  int FindIndex(const std::string& id) const;
  std::string ListedDescription(const Terminal& t) const;
  const SimVersionAnswer* TakeVersionAnswer(Terminal& t);

  const Clock& m_clock;
  uint64_t m_originMs = 0;
  std::vector<Terminal> m_terminals;
  int m_listMoreDataLeft = 0;
  std::vector<Action> m_actions;  // sorted by time, equal times in order of scheduling
  std::deque<std::pair<uint64_t, DeviceEvent>> m_pending;
  std::unique_ptr<EventQueue> m_events;
  int m_forwarded = 0;

  // The running (or last) installation.
  std::unique_ptr<SimInstallation> m_install;
  size_t m_installTerminal = 0;
  uint64_t m_generation = 0;  // numbers the installations; their bus changes carry it
  int m_installCount = 0;
  bool m_installEndSeen = false;
  bool m_manifested = false;
  std::vector<uint8_t> m_installPart;
  std::string m_installType;                          // catalog type of the entry
  FailureCause m_failureCause = FailureCause::kNone;  // of the last installation
  SimDfuState m_lastDfu;                              // of the last installation's last poll
  BackupFile m_backup;
  std::string m_backupCommitted;  // the last installation's backup, once complete
  std::string m_replaceAllowed;   // a file the next backup may replace
};

// Reads the simulator object (docs/simulator.md). Null and `error` when it is malformed.
std::unique_ptr<SimDeviceLibrary> CreateSimDeviceLibrary(const nlohmann::json& terminals, const Clock& clock,
                                                         std::string* error);
// A simulation file larger than this is not one (firmware images are a few hundred KiB).
constexpr size_t kMaxSimulationFileBytes = 16 * 1024 * 1024;
// The same from a file holding the object (or a scenario with it under "terminals"); a regular
// file only, opened without waiting (a FIFO is refused, not waited on).
std::unique_ptr<SimDeviceLibrary> LoadSimDeviceLibrary(const std::string& path, const Clock& clock,
                                                       std::string* error);
