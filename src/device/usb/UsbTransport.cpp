/*
 * Maps a UsbError to a fixed English phrase for messages; the phrases are string literals, so the
 * pointer stays valid and is not to be freed.
 */
#include "device/usb/UsbTransport.h"

const char* UsbErrorName(int error) {
  switch (error) {
    case 0: return "no error";
    case kUsbErrorIo: return "input/output error";
    case kUsbErrorAccess: return "access denied (check the udev rule)";
    case kUsbErrorNoDevice: return "device has left the bus";
    case kUsbErrorNotFound: return "device not found";
    case kUsbErrorBusy: return "device is busy (claimed by another program)";
    case kUsbErrorTimeout: return "timeout";
    case kUsbErrorPipe: return "request stalled";
    // Also covers kUsbErrorOther and unlisted numbers.
    default: return "other error";
  }
}
