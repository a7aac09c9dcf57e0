#pragma once
// The device library for real terminals: a DFU 1.1 host on libusb with udev hot-plug.
// Terminals are the USB devices carrying the maker's vendor id.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "device/DeviceLibraryDefaults.h"
#include "device/usb/UpgradeJob.h"
#include "device/usb/UsbHotplug.h"
#include "device/usb/UsbTerminal.h"

class UsbDeviceLibrary : public DeviceLibraryDefaults {
 public:
  // `monitor` may be null (no notifications).
  UsbDeviceLibrary(uint16_t vendorId, std::unique_ptr<UsbTransport> transport,
                   std::unique_ptr<UsbHotplugMonitor> monitor);
  ~UsbDeviceLibrary() override;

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
  DeviceEventSource& Events() override { return m_events; }
  bool LastTerminalStatus(uint8_t* status) override;
  bool CommittedBackup(std::string* path) override;
  void AllowBackupReplacing(const std::string& path) override { m_replaceAllowed = path; }
  FailureCause LastFailureCause() override;
  bool LastDfuState(std::string* state, uint8_t* status) override;
  TerminalResetResult ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) override;
  bool AbortUpgrade() override { return m_started && m_job.Abort(); }
  TerminalAccess AccessOf(const char* deviceId, uint32_t idLength) override;

  // The last GETSTATUS of the installation and why it failed, for the user.
  UpgradeSnapshot LastUpgrade() const { return m_progress.Snapshot(); }
  uint8_t LastDfuState() const { return m_progress.Snapshot().lastDfu.state; }
  uint8_t LastDfuStatus() const { return m_progress.Snapshot().lastDfu.status; }

 private:
  std::optional<UsbTerminal> FindTerminal(const char* deviceId, uint32_t idLength);
  void JoinWorker();

  uint16_t m_vendorId;
  std::unique_ptr<UsbTransport> m_transport;
  UsbDeviceEvents m_events;
  UpgradeProgress m_progress;
  UpgradeJob m_job;
  std::thread m_worker;
  std::string m_replaceAllowed;  // a file the next backup may replace
  bool m_started = false;
  bool m_completeShown = false;  // a poll has shown the download at 100 %
};

// "vid_2ab7" (any letter case) to 0x2ab7.
std::optional<uint16_t> ParseUsbVendorIdSetting(const std::string& text);

// How the library learns of terminals arriving and leaving.
enum class BusWatch {
  kDetect,    // udev's events where a udev daemon runs and its monitor opens, else scanning
  kScanning,  // looking at the bus every kBusScanPeriodMs
};

// ZOZI_USB_SCAN=1 in the environment: scanning even where a udev daemon runs (a container
// that sees the host's /run/udev but none of its events).
BusWatch BusWatchFromEnvironment();

// The library on libusb and udev; null and `error` when libusb cannot start. Where it
// scans, it says so once on standard error. Without any notifications (not even
// scanning) the library is still returned, with the reason in `error`.
std::unique_ptr<DeviceLibrary> CreateUsbDeviceLibrary(uint16_t vendorId, std::string* error,
                                                      BusWatch watch = BusWatchFromEnvironment());
