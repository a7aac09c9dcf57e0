/*
 * Sends the DFU requests as control transfers to one interface and turns transfer errors into
 * final statuses. Each complete GETSTATUS reply replaces the remembered one. FinalStatusFor sends
 * a GETSTATUS of its own after a stall, so it can change what Last returns.
 */
#include "device/usb/DfuChannel.h"

int DfuChannel::Out(uint8_t request, uint16_t value, const uint8_t* data, uint16_t length) {
  const int n = m_link.Control(dfu::kRequestTypeOut, request, value, m_interface, const_cast<uint8_t*>(data),
                               length, kDfuRequestTimeoutMs);
  if (n < 0) return n;
  // A partly sent transfer is a failure too, so callers need only test for 0.
  return n == length ? 0 : kUsbErrorIo;
}

int DfuChannel::GetStatus(dfu::StatusReply* reply) {
  uint8_t buf[dfu::kStatusReplyLength] = {};
  const int n = m_link.Control(dfu::kRequestTypeIn, dfu::kGetStatus, 0, m_interface, buf, sizeof buf,
                               kDfuRequestTimeoutMs);
  if (n < 0) return n;
  // A short reply is rejected before m_last is touched, so the previous answer stays.
  if (n != static_cast<int>(sizeof buf)) return kUsbErrorIo;
  m_last = dfu::DecodeStatus(buf);
  m_hasStatus = true;
  if (reply) *reply = m_last;
  return 0;
}

int DfuChannel::ClearStatus() {
  return Out(dfu::kClrStatus, 0, nullptr, 0);
}

int DfuChannel::Abort() {
  return Out(dfu::kAbort, 0, nullptr, 0);
}

int DfuChannel::Detach(uint16_t timeoutMs) {
  return Out(dfu::kDetach, timeoutMs, nullptr, 0);
}

int DfuChannel::Dnload(uint16_t block, const uint8_t* data, uint16_t length) {
  return Out(dfu::kDnload, block, data, length);
}

// A short count is passed on, not refused as in Out: UploadImage takes it as the end of the image.
int DfuChannel::Upload(uint16_t block, uint8_t* data, uint16_t length) {
  return m_link.Control(dfu::kRequestTypeIn, dfu::kUpload, block, m_interface, data, length,
                        kDfuRequestTimeoutMs);
}

int32_t DfuChannel::FinalStatusFor(int usbError) {
  if (usbError == kUsbErrorPipe) {
    dfu::StatusReply s;
    // A device in dfuERROR with status 7 gives -90 + 7 = -83; a failed query, another state or
    // status OK gives -75.
    if (GetStatus(&s) == 0 && s.state == dfu::kDfuError && s.status != dfu::kOk)
      return dfu::FinalStatusForDfu(s.status);
    return dfu::FinalStatusForDfu(dfu::kErrStalledPacket);
  }
  return HostStatusFor(usbError);
}

int32_t HostStatusFor(int usbError) {
  switch (usbError) {
    case kUsbErrorNoDevice:
    case kUsbErrorNotFound: return dfu::kHostPowerOnReset;
    case kUsbErrorTimeout: return dfu::kHostTimeout;
    case kUsbErrorBusy: return dfu::kHostBusy;
    case kUsbErrorPipe: return dfu::FinalStatusForDfu(dfu::kErrStalledPacket);
    default: return dfu::kHostUnexpectedState;
  }
}
