#pragma once
// The DFU class requests on one claimed interface. Remembers the last GETSTATUS answer,
// which every failure reports to the user.
#include <cstdint>
#include <string>

#include "device/usb/DfuProtocol.h"
#include "device/usb/UsbTransport.h"

constexpr uint32_t kDfuRequestTimeoutMs = 5000;

class DfuChannel {
 public:
  DfuChannel(UsbLink& link, uint8_t interfaceNumber) : m_link(link), m_interface(interfaceNumber) {}

  // Each returns 0 or a UsbError.
  int GetStatus(dfu::StatusReply* reply);
  int ClearStatus();
  int Abort();
  int Detach(uint16_t timeoutMs);
  int Dnload(uint16_t block, const uint8_t* data, uint16_t length);
  // The number of bytes the device sent, or a UsbError.
  int Upload(uint16_t block, uint8_t* data, uint16_t length);

  // The last GETSTATUS answer; state appIDLE and status OK before the first.
  const dfu::StatusReply& Last() const { return m_last; }
  bool HasStatus() const { return m_hasStatus; }

  // The final status for a failed request: a stall is explained by the device's own
  // status where it gives one, the rest are conditions the host detected.
  int32_t FinalStatusFor(int usbError);

 private:
  int Out(uint8_t request, uint16_t value, const uint8_t* data, uint16_t length);

  UsbLink& m_link;
  uint8_t m_interface;
  dfu::StatusReply m_last;
  bool m_hasStatus = false;
};

// A host-side condition for a UsbError that no device status explains.
int32_t HostStatusFor(int usbError);
