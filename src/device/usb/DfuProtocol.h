#pragma once
// USB DFU 1.1 as both ends speak it: requests, states, status codes, the functional
// descriptor and the GETSTATUS reply. The host (device/usb) and the test device engine
// share this header so that neither keeps its own copy of the protocol numbers.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "device/DeviceLibrary.h"

namespace dfu {

// Class requests to the DFU interface (recipient interface, wIndex = interface number).
enum Request : uint8_t {
  kDetach = 0,
  kDnload = 1,
  kUpload = 2,
  kGetStatus = 3,
  kClrStatus = 4,
  kGetState = 5,
  kAbort = 6,
};

enum State : uint8_t {
  kAppIdle = 0,
  kAppDetach = 1,
  kDfuIdle = 2,
  kDnloadSync = 3,
  kDnBusy = 4,
  kDnloadIdle = 5,
  kManifestSync = 6,
  kManifest = 7,
  kManifestWaitReset = 8,
  kUploadIdle = 9,
  kDfuError = 10,
};

enum Status : uint8_t {
  kOk = 0,
  kErrTarget = 1,
  kErrFile = 2,
  kErrWrite = 3,
  kErrErase = 4,
  kErrCheckErased = 5,
  kErrProg = 6,
  kErrVerify = 7,
  kErrAddress = 8,
  kErrNotDone = 9,
  kErrFirmware = 10,
  kErrVendor = 11,
  kErrUsbReset = 12,
  kErrPowerOnReset = 13,
  kErrUnknown = 14,
  kErrStalledPacket = 15,
};

// bmAttributes of the functional descriptor.
constexpr uint8_t kAttrCanDnload = 0x01;
constexpr uint8_t kAttrCanUpload = 0x02;
constexpr uint8_t kAttrManifestationTolerant = 0x04;
constexpr uint8_t kAttrWillDetach = 0x08;

constexpr uint8_t kInterfaceClass = 0xFE;
constexpr uint8_t kInterfaceSubClass = 0x01;
constexpr uint8_t kProtocolRuntime = 1;
constexpr uint8_t kProtocolDfuMode = 2;

constexpr uint8_t kFunctionalDescriptorType = 0x21;
constexpr uint8_t kFunctionalDescriptorLength = 9;

// bmRequestType of class requests to an interface.
constexpr uint8_t kRequestTypeOut = 0x21;
constexpr uint8_t kRequestTypeIn = 0xA1;

// Linux usbfs refuses control transfers with more data than this.
constexpr uint16_t kMaxControlData = 4096;
constexpr size_t kStatusReplyLength = 6;

struct FunctionalDescriptor {
  uint8_t attributes = 0;
  uint16_t detachTimeoutMs = 0;
  uint16_t transferSize = 0;
  uint16_t bcdDfuVersion = 0x0110;
};

struct StatusReply {
  uint8_t status = kOk;
  uint32_t pollTimeoutMs = 0;  // 24 bits on the wire
  uint8_t state = kAppIdle;
  uint8_t stringIndex = 0;
};

inline void EncodeStatus(const StatusReply& r, uint8_t* out) {
  out[0] = r.status;
  out[1] = static_cast<uint8_t>(r.pollTimeoutMs);
  out[2] = static_cast<uint8_t>(r.pollTimeoutMs >> 8);
  out[3] = static_cast<uint8_t>(r.pollTimeoutMs >> 16);
  out[4] = r.state;
  out[5] = r.stringIndex;
}

inline StatusReply DecodeStatus(const uint8_t* in) {
  StatusReply r;
  r.status = in[0];
  r.pollTimeoutMs = uint32_t(in[1]) | uint32_t(in[2]) << 8 | uint32_t(in[3]) << 16;
  r.state = in[4];
  r.stringIndex = in[5];
  return r;
}

inline void EncodeFunctional(const FunctionalDescriptor& f, uint8_t* out) {
  out[0] = kFunctionalDescriptorLength;
  out[1] = kFunctionalDescriptorType;
  out[2] = f.attributes;
  out[3] = static_cast<uint8_t>(f.detachTimeoutMs);
  out[4] = static_cast<uint8_t>(f.detachTimeoutMs >> 8);
  out[5] = static_cast<uint8_t>(f.transferSize);
  out[6] = static_cast<uint8_t>(f.transferSize >> 8);
  out[7] = static_cast<uint8_t>(f.bcdDfuVersion);
  out[8] = static_cast<uint8_t>(f.bcdDfuVersion >> 8);
}

// Finds the functional descriptor among the class-specific descriptors that follow an
// interface descriptor. Accepts the 7-byte form of DFU 1.0 (no bcdDFUVersion).
inline std::optional<FunctionalDescriptor> FindFunctional(const uint8_t* extra, size_t length) {
  size_t at = 0;
  while (at + 2 <= length) {
    const uint8_t len = extra[at];
    if (len < 2 || at + len > length) break;
    if (extra[at + 1] == kFunctionalDescriptorType && len >= 7) {
      const uint8_t* d = extra + at;
      FunctionalDescriptor f;
      f.attributes = d[2];
      f.detachTimeoutMs = static_cast<uint16_t>(d[3] | d[4] << 8);
      f.transferSize = static_cast<uint16_t>(d[5] | d[6] << 8);
      f.bcdDfuVersion = len >= 9 ? static_cast<uint16_t>(d[7] | d[8] << 8) : 0x0100;
      return f;
    }
    at += len;
  }
  return std::nullopt;
}

// The wizard's final status for a DFU bStatus (-90..-75) and for conditions the host
// detects itself.
constexpr int32_t kFinalStatusBase = -90;
constexpr int32_t kHostPowerOnReset = -73;
constexpr int32_t kHostUnexpectedState = -72;
constexpr int32_t kHostTimeout = -71;
constexpr int32_t kHostBusy = -70;
// A bStatus outside the sixteen of DFU 1.1: one code for all of them (the byte itself is
// kept for the user beside it); below -90 + 16 it would read as another status, above it
// as a PIN notice.
constexpr int32_t kHostUnknownDeviceStatus = kStatusUnknownTerminalError;

inline int32_t FinalStatusForDfu(uint8_t status) {
  return status <= kErrStalledPacket ? kFinalStatusBase + status : kHostUnknownDeviceStatus;
}

const char* StateName(uint8_t state);

}  // namespace dfu
