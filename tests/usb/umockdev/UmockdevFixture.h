#pragma once
// A test terminal on the emulated bus and the real library (libusb, udev) in front of it.
#include <gtest/gtest.h>

#include <memory>

#include "UmockdevDfuBus.h"
#include "device/usb/UsbDeviceLibrary.h"

class UmockdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UmockdevPreloaded())
      GTEST_SKIP() << "needs the umockdev preload: run through ctest or umockdev-wrapper";
  }
  // The bus first, so it outlives the library's libusb context.
  void Start(const DfuDeviceConfig& config) {
    Start(std::make_unique<UmockdevDfuBus>(config), config.vendorId);
  }
  void Start(std::unique_ptr<UmockdevDfuBus> bus, uint16_t vendorId) {
    m_bus = std::move(bus);
    std::string error;
    m_library = CreateUsbDeviceLibrary(vendorId, &error);
    ASSERT_TRUE(m_library) << error;
  }
  void TearDown() override {
    m_library.reset();
    m_bus.reset();
  }
  UmockdevDfuBus& Bus() { return *m_bus; }
  // Ends the library as the program's end does: a running installation is cancelled.
  void StopLibrary() { m_library.reset(); }
  UsbDeviceLibrary& Library() { return static_cast<UsbDeviceLibrary&>(*m_library); }

 private:
  std::unique_ptr<UmockdevDfuBus> m_bus;
  std::unique_ptr<DeviceLibrary> m_library;
};
