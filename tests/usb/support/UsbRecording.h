#pragma once
// Recordings of a terminal's USB traffic, in umockdev's own formats, so that what a
// technician records in the field with umockdev-record replays here: per enumeration of the
// terminal (run-time mode, DFU mode, run-time mode again ...) a description N.umockdev
// (`umockdev-record /dev/bus/usb/BBB/DDD`) and the control transfers N.ioctl
// (`umockdev-record --ioctl /dev/bus/usb/BBB/DDD=N.ioctl -- PROGRAM`), numbered from 1.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EmulatedTerminal.h"
#include "UmockdevDfuBus.h"

struct RecordedExchange {
  std::vector<uint8_t> buffer;  // setup packet, then the OUT data sent or the IN data answered
  int result = 0;               // data bytes moved, -1 for a stall
};

struct RecordedEnumeration {
  std::string description;  // as umockdev-record prints it
  std::vector<RecordedExchange> exchanges;
};

// The control transfers of one device node as umockdev writes them (USBDEVFS_REAPURB lines).
std::string UsbdevfsIoctlText(const std::string& devnode, const std::vector<RecordedExchange>& exchanges);
// Reads the control transfers back; other ioctls and other transfer types are left aside.
bool ReadUsbdevfsIoctl(const std::string& text, std::vector<RecordedExchange>* exchanges, std::string* error);

// Collects a recording while the bus runs, and writes it into a folder.
class UsbRecorder : public UsbTrafficObserver {
 public:
  void Enumerated(const std::string& devnode, const std::string& description) override;
  void Exchanged(const std::vector<uint8_t>& buffer, int result) override;
  bool Save(const std::string& folder, std::string* error) const;
  const std::vector<RecordedEnumeration>& Enumerations() const { return m_enumerations; }

 private:
  std::vector<std::string> m_devnodes;
  std::vector<RecordedEnumeration> m_enumerations;
};

bool LoadUsbRecording(const std::string& folder, std::vector<RecordedEnumeration>* enumerations,
                      std::string* error);

// Plays a recorded terminal: each request of the host is answered as recorded when it is the
// one recorded next. A status request repeated more or fewer times than recorded (the host
// polls on its own clock) is answered as its last answer. Anything else is a divergence:
// answered with a stall, and the first one kept for the test to report.
class ReplayTerminal : public EmulatedTerminal {
 public:
  // nullptr with `error` set when the recording cannot be played.
  static std::unique_ptr<ReplayTerminal> Create(std::vector<RecordedEnumeration> enumerations,
                                                std::string* error);

  int Control(const UsbSetup& setup, uint8_t* data) override;
  void BusReset() override;
  bool WantsReenumeration() const override { return m_leaving; }
  void Reenumerate() override;
  uint16_t VendorId() const override { return Now().vendorId; }
  uint16_t ProductId() const override { return Now().productId; }
  uint16_t BcdDevice() const override { return Now().bcdDevice; }
  std::string Serial() const override { return Now().serial; }
  std::vector<uint8_t> Descriptors() const override { return Now().descriptors; }
  // As recorded: a description with the manufacturer or product shows all three.
  std::optional<KernelStrings> SysfsStrings() const override { return Now().strings; }

  // "" when the host asked exactly what the recorded host asked.
  const std::string& Divergence() const { return m_divergence; }
  // Recorded requests the host has not asked (yet), over every enumeration.
  size_t Unplayed() const;

 private:
  struct Device {
    uint16_t vendorId = 0, productId = 0, bcdDevice = 0;
    std::string serial;
    std::optional<KernelStrings> strings;
    std::vector<uint8_t> descriptors;
    std::vector<RecordedExchange> exchanges;
  };
  const Device& Now() const { return m_devices[m_current]; }
  void LeaveWhenPlayed();

  std::vector<Device> m_devices;
  size_t m_current = 0;
  size_t m_next = 0;  // of Now().exchanges
  std::optional<RecordedExchange> m_last;
  bool m_lastWasDetach = false;
  bool m_reset = false;
  bool m_leaving = false;
  std::string m_divergence;
};
