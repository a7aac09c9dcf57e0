#pragma once
// The device side of DFU 1.1 for tests: a terminal in run-time mode that detaches into its
// DFU loader with another product id, takes a download with busy polls, uploads its
// firmware, manifests tolerantly or not, and comes back with the new firmware. Knows
// nothing of how it is attached: the in-process bus and the umockdev bus both call
// Control() and ask whether the device wants to leave the bus.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EmulatedTerminal.h"
#include "device/usb/DfuProtocol.h"

struct DfuDeviceConfig {
  uint16_t vendorId = 0x2ab7;
  uint16_t runtimeProductId = 0x0710;
  uint16_t dfuProductId = 0x7100;
  uint16_t bcdDevice = 0x0120;  // firmware version in run-time mode
  uint16_t loaderBcd = 0x0105;  // bcdDevice in DFU mode, and the loader in the vendor string
  uint32_t model = 710;
  std::string manufacturer = "KVRAX";
  std::string product = "VESK 710 M online";
  std::string dfuProduct = "VESK 710 M online DFU";
  std::string serial = "SN0000001";  // empty: no serial number
  bool serialInDfuMode = true;       // false: the loader has no serial number string
  bool vendorStrings = true;         // the loader/model and device information strings
  std::string deviceInfo;            // Latin-1
  uint8_t attributes =
      dfu::kAttrCanDnload | dfu::kAttrCanUpload | dfu::kAttrManifestationTolerant | dfu::kAttrWillDetach;
  uint16_t transferSize = 1024;
  uint16_t detachTimeoutMs = 1000;
  uint32_t pollTimeoutMs = 0;            // in every busy answer
  int busyPolls = 0;                     // dfuDNBUSY answers before each block is done
  std::optional<uint32_t> errorAtBlock;  // the n-th DNLOAD (from 0) ends in dfuERROR
  // The n-th DNLOAD (from 0) of the first download is answered once with dfuDNBUSY and
  // this poll timeout: the host sleeps, a safe moment to stop it dead.
  std::optional<uint32_t> pauseAtBlock;
  uint32_t pauseMs = 0;
  uint8_t errorStatus = dfu::kErrWrite;
  std::optional<uint8_t> manifestErrorStatus;
  std::vector<uint8_t> firmware;  // what UPLOAD returns
  bool startInDfuMode = false;
  bool firmwareStarts = true;  // false: a reset in DFU mode brings the loader back
  std::string firmware3;       // three-part versions in the vendor string ("4.7.0"), empty: none
  std::string loader3;
  // What a download changes once the terminal is back in run-time mode.
  std::optional<uint16_t> bcdAfterManifest;
  std::optional<std::string> productAfterManifest;
  std::optional<std::string> firmware3AfterManifest;
};

enum class DeviceMode { kRuntime, kDfu };

// What the host did that DFU 1.1 does not allow; tests expect none.
struct DfuDeviceViolations {
  int earlyPolls = 0;   // GETSTATUS before the last bwPollTimeout had passed
  int wrongBlocks = 0;  // DNLOAD or UPLOAD with an unexpected block number
  int badRequests = 0;  // a request the state does not accept
  int earlyResets = 0;  // a reset during manifestation before its poll timeout
};

// When the last download reached its steps, as the device saw them (steady clock); for
// benchmarks that split a host's time into phases. Unset until reached.
struct DfuDownloadMarks {
  using Time = std::optional<std::chrono::steady_clock::time_point>;
  Time firstBlock;     // the first DNLOAD with data
  Time lastBlock;      // the empty DNLOAD that ends the download
  Time manifested;     // the status answer or reset that ends the manifestation
  Time backInRuntime;  // back on the bus in run-time mode after it
};

class DfuDeviceEngine : public EmulatedTerminal {
 public:
  explicit DfuDeviceEngine(DfuDeviceConfig config, std::function<uint64_t()> clock = nullptr);

  // One control transfer: `data` holds the OUT data or takes the IN data (setup.length
  // bytes). The number of bytes moved, or -1 for a stall.
  int Control(const UsbSetup& setup, uint8_t* data) override;
  // A USB reset from the host.
  void BusReset() override;
  // The device has left the bus by itself or through a reset and is to come back.
  bool WantsReenumeration() const override { return m_leaving; }
  // Called by the bus when it has re-added the device: takes the new mode.
  void Reenumerate() override;

  DeviceMode Mode() const { return m_mode; }
  uint16_t VendorId() const override { return m_config.vendorId; }
  uint16_t ProductId() const override;
  uint16_t BcdDevice() const override;
  std::string Serial() const override { return HasSerial() ? m_config.serial : std::string(); }
  uint8_t State() const { return m_state; }
  const DfuDeviceConfig& Config() const { return m_config; }
  // Device descriptor followed by the configuration, as sysfs holds them.
  std::vector<uint8_t> Descriptors() const override;
  std::optional<std::vector<uint8_t>> StringDescriptor(uint8_t index) const;
  std::optional<KernelStrings> SysfsStrings() const override;
  // The serial number string in the present mode.
  bool HasSerial() const {
    return !m_config.serial.empty() && (m_mode == DeviceMode::kRuntime || m_config.serialInDfuMode);
  }

  const std::vector<uint8_t>& Received() const { return m_received; }  // the last complete download
  std::vector<uint16_t> DnloadBlocks() const { return m_dnloadBlocks; }
  int Reenumerations() const { return m_reenumerations; }
  const DfuDeviceViolations& Violations() const { return m_violations; }
  const DfuDownloadMarks& Marks() const { return m_marks; }

 private:
  int Standard(const UsbSetup& setup, uint8_t* data);
  int Runtime(const UsbSetup& setup, uint8_t* data);
  int DfuMode(const UsbSetup& setup, uint8_t* data);
  int GetStatus(uint8_t* data, uint16_t length);
  int Dnload(const UsbSetup& setup, const uint8_t* data);
  int Upload(const UsbSetup& setup, uint8_t* data);
  int Stall();  // a request the state does not take: dfuERROR with errSTALLEDPKT
  int Reply(uint8_t* data, uint16_t length, uint32_t pollTimeoutMs);
  void Fail(uint8_t status);
  void CommitManifestation();
  uint64_t Now() const { return m_clock ? m_clock() : 0; }

  DfuDeviceConfig m_config;
  std::function<uint64_t()> m_clock;
  DeviceMode m_mode;
  uint8_t m_state;
  uint8_t m_status = dfu::kOk;
  bool m_leaving = false;
  bool m_manifested = false;  // the download took effect
  int m_busyLeft = 0;
  bool m_paused = false;
  uint32_t m_blockCount = 0;  // DNLOADs with data since dfuIDLE
  uint32_t m_uploadBlock = 0;
  size_t m_uploadOffset = 0;
  uint64_t m_pollNotBefore = 0;
  std::vector<uint8_t> m_pending;  // the download in progress
  std::vector<uint8_t> m_received;
  std::vector<uint16_t> m_dnloadBlocks;
  int m_reenumerations = 0;
  DfuDeviceViolations m_violations;
  DfuDownloadMarks m_marks;
};
