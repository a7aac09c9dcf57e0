#pragma once
// The bus through libusb-1.0 (usbfs on Linux).
#include <memory>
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

 private:
  explicit LibusbTransport(libusb_context* context) : m_context(context) {}
  libusb_context* m_context;
};

// The version of libusb this program runs with, as "1.0.26.11724".
std::string LibusbVersionText();
