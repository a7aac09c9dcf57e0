#pragma once
// The bus through libusb-1.0 (usbfs on Linux).
#include <memory>
#include <mutex>
#include <string>

#include "device/usb/UsbTransport.h"

struct libusb_context;

class LibusbTransport : public UsbTransport {
 public:
  // Null and `error` when libusb cannot start.
  static std::unique_ptr<LibusbTransport> Create(std::string* error);
  ~LibusbTransport() override;

  std::vector<UsbDeviceRef> Scan(uint16_t vendorId) override;
  std::unique_ptr<UsbLink> Open(const UsbDeviceRef& device, int* error) override;
  uint64_t NowMs() override;
  void SleepMs(uint32_t ms) override;
  // From the device node's rights, as the open would find them.
  int OpenError(const UsbDeviceRef& device) override;
  // From sysfs, where the kernel keeps the strings it read at enumeration.
  std::optional<ListedStrings> KernelStrings(const UsbDeviceRef& device) override;

  // Where libusb keeps its device list from hot-plug events that never come: each look at
  // the bus then starts a context of its own, which lists the bus afresh from sysfs. Not
  // needed where libusb lists the bus anew on each call anyway.
  void ListEachScanAfresh();
  static bool ListsFromEvents();

 private:
  using Context = std::shared_ptr<libusb_context>;
  explicit LibusbTransport(Context context) : m_context(std::move(context)), m_listed(m_context) {}
  // The context to list and open with: the lasting one, or a fresh one when `fresh`.
  Context ListingContext(bool fresh);

  Context m_context;  // lives as long as the transport: libusb's event monitor with it
  bool m_afresh = false;
  std::mutex m_mutex;  // the worker and the window's thread both look at the bus
  Context m_listed;    // of the last look, where the devices it found are opened
};

// The version of libusb this program runs with, as "1.0.26.11724".
std::string LibusbVersionText();
