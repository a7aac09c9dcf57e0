#pragma once
// The six calls of the terminal library, with the argument order and meaning the
// wizard relies on. Backends: device/sim (simulated terminals) and device/usb (DFU host).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ResultCodes.h"
#include "device/FailureCause.h"

struct PpuEntry;

// ListVESKDevices: the sizes grew between the size query and the fill.
constexpr uint32_t kErrorMoreData = 122;

// GetUpgradeStatus phases and PIN notices.
constexpr uint32_t kPhaseInit = 0;
constexpr uint32_t kPhaseDownload = 1;
constexpr uint32_t kPhaseUpload = 2;
constexpr uint32_t kPhaseManifest = 3;
constexpr uint32_t kPhasePin = 4;
constexpr int32_t kStatusPinAdjustDisplay = 128;
constexpr int32_t kStatusPinWrong = 129;
// Final status: the terminal reported a DFU status the DFU 1.1 table does not know; the
// library keeps the byte (LastTerminalStatus).
constexpr int32_t kStatusUnknownTerminalError = -62;
// Final status of an installation the host stopped before it changed the terminal's flash
// (AbortUpgrade): the terminal runs its firmware again, nothing was written.
constexpr int32_t kStatusStoppedUntouched = -60;

// What ReturnToRuntimeMode found and did.
enum class TerminalResetResult {
  kBackInRuntime,   // it was in DFU mode and runs its firmware again
  kAlreadyRuntime,  // nothing to do
  kNotFound,        // no terminal with that ID
  kNoAccess,        // it cannot be opened or claimed (rights, another program)
  kStaysInDfuMode,  // reset, but it came back in DFU mode: its firmware does not start
  kNotBack,         // reset, but it did not come back in time
  kInstallRunning,  // refused while an installation runs
  kNoLock,          // refused: the terminal's lock cannot be had (LockProblem says why)
  kNotSupported,    // the backend cannot do it
};

// Whether a terminal on the bus can be opened at all.
enum class TerminalAccess {
  kOpen,
  kNoRights,    // the system refuses it to this user: no udev rule, or not the user at the seat
  kUnopenable,  // another reason (held by another driver or program)
};

// Size of the device information buffer of GetwBCDDeviceFWVersion.
constexpr size_t kDeviceInfoSize = 130;
// Length passed with every device id.
constexpr uint32_t kDeviceIdLength = 16;

// A device-change notification as the window receives it: the event type and the
// interface broadcast record (see device/DeviceNotification.h).
struct DeviceEvent {
  uint32_t type = 0;
  std::vector<uint8_t> record;
};

// Where a backend's bus notifications come from. The host watches WaitFd() (readable
// when events are pending; -1 when the source has none) and, in virtual time, wakes at
// NextDueMs(); it then takes the events that are due and hands each to OnDeviceChange.
// Where the terminal behind a device interface name sits, for messages: its device ID and
// its bus path ("1-1.2"). Empty when the source does not know the name.
struct TerminalLocation {
  std::string id;
  std::string busPath;
};

class DeviceEventSource {
 public:
  virtual ~DeviceEventSource() = default;
  virtual TerminalLocation Locate(const std::string& /*interfaceName*/) const { return {}; }
  virtual int WaitFd() const { return -1; }
  virtual std::optional<uint64_t> NextDueMs() const { return std::nullopt; }
  virtual std::vector<DeviceEvent> TakeDueEvents() = 0;
};

class DeviceLibrary {
 public:
  virtual ~DeviceLibrary() = default;

  // descriptions/ids: NUL-terminated texts closed by an empty one, entry i of both is one
  // terminal. Null buffers: only the sizes come back. 122 = the sizes grew meanwhile.
  virtual uint32_t ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                                   uint32_t* idsSize) = 0;
  // info: kDeviceInfoSize bytes. 0xFFFFFFFF in both versions = none known;
  // bit 24 in either = three-part versions, else BCD words.
  virtual uint32_t GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength, uint32_t* fwVersion,
                                          uint32_t* loaderVersion, uint32_t* model, uint16_t* word,
                                          uint8_t* info) = 0;
  virtual uint32_t GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) = 0;
  // backupPath: null for none. 0 = started and running on by itself.
  virtual uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                            const char* backupPath) = 0;
  // Nonzero = the installation has ended.
  virtual uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) = 0;
  virtual uint32_t ConfigurationChange(uint32_t eventType, const uint8_t* record, size_t recordLength) = 0;

  // The bus notifications of this backend (never null).
  virtual DeviceEventSource& Events() = 0;

  // Beyond the six calls of the terminal library, for what a host of our own can do. No
  // defaults here: a backend or fake takes them from DeviceLibraryDefaults, a wrapper from
  // ForwardingDeviceLibrary, so a new call cannot be left out of a wrapper unnoticed.
  // The terminal's DFU status byte behind a final status kStatusUnknownTerminalError of
  // the last installation; false when there is none.
  virtual bool LastTerminalStatus(uint8_t* status) = 0;
  // The file that holds the image the last installation uploaded before it wrote, once that
  // file is complete under its final name (which may be a free name beside the one asked
  // for); false while there is none: no backup asked, not yet complete, or it failed.
  virtual bool CommittedBackup(std::string* path) = 0;
  // The next installation may put its backup over the existing file `path`: the user
  // confirmed it. Every other backup goes to the next free name beside a taken one.
  virtual void AllowBackupReplacing(const std::string& path) = 0;
  // Whether a listed terminal can be opened; a terminal the system refuses to this user is
  // still listed, so the user learns why and what to do instead of missing it.
  virtual TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) = 0;
  // The process id of another program that is updating the terminal (0 when it has not
  // said which), or nothing when none is. Asks this machine, not the terminal.
  virtual std::optional<int> TerminalBusyBy(const char* deviceId, uint32_t idLength) = 0;
  // The terminal's DFU state (its name in the DFU 1.1 standard, "dfuDNBUSY") and status
  // byte as it answered the installation's last GETSTATUS; false before any answer.
  virtual bool LastDfuState(std::string* state, uint8_t* status) = 0;
  // The login name of the owner of the process the last TerminalBusyBy named; empty when
  // unknown.
  virtual std::string TerminalBusyUser() = 0;
  // Takes this machine's lock of the terminal for the attempt, before anything is asked of it:
  // UPG_OK (held until UnlockTerminal or the end of the program), UPG_ERR_TERMINAL_BUSY when
  // another program holds it, UPG_ERR_LOCK_UNAVAILABLE when none can be had (LockProblem).
  virtual uint32_t LockTerminal(const char* deviceId, uint32_t idLength) = 0;
  // Lets the lock go: the attempt ended without a part running.
  virtual void UnlockTerminal(const char* deviceId, uint32_t idLength) = 0;
  // Why the last lock could not be had and what to do, in English.
  virtual std::string LockProblem() = 0;
  // The holder the last LockTerminal that found the terminal busy saw, for its message when
  // that holder has ended since (TerminalBusyBy then finds none); TerminalBusyUser names its
  // owner afterwards.
  virtual std::optional<int> LockRefusedBy() = 0;
  // Why the last installation ended with its final status, where the host knows.
  virtual FailureCause LastFailureCause() = 0;
  // Stops the running installation while it has not changed the terminal's flash yet (the
  // detach, the PIN dialogue, the backup upload): the transfer is aborted, a backup begun is
  // not kept and the terminal is returned to run-time mode. The installation then ends
  // (GetUpgradeStatus) with kStatusStoppedUntouched once the terminal runs its firmware
  // again. False when nothing runs, the download has begun (the part must run to its end)
  // or the backend cannot stop it.
  virtual bool AbortUpgrade() = 0;
  // Returns a terminal left in DFU mode (an interrupted installation) to run-time mode
  // when its firmware allows; waits for it with a deadline.
  virtual TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) = 0;
};
