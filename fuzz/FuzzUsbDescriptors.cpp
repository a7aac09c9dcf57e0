// What a USB device tells the host is outside input: its string descriptors (names, serial,
// the vendor strings with loader, model and device information), the class-specific
// descriptors after its DFU interface, and the interface names built from its serial.
// A device that answers anything must be read without harm and within the stated limits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "device/DeviceNotification.h"
#include "device/usb/DfuProtocol.h"
#include "device/usb/TerminalStrings.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "device/usb/UsbHotplug.h"
#include "device/usb/UsbTerminal.h"

namespace {

// A device whose every control transfer answers with the next bytes of the input.
class FuzzLink : public UsbLink {
 public:
  explicit FuzzLink(FuzzedDataProvider& in) : m_in(in) {}
  int Control(uint8_t requestType, uint8_t, uint16_t, uint16_t, uint8_t* data, uint16_t length,
              uint32_t) override {
    FUZZ_CHECK(data != nullptr || length == 0);
    if (m_in.ConsumeBool())
      return m_in.PickValueInArray({kUsbErrorPipe, kUsbErrorTimeout, kUsbErrorNoDevice});
    const std::vector<uint8_t> reply =
        m_in.ConsumeBytes<uint8_t>(m_in.ConsumeIntegralInRange<size_t>(0, length));
    if ((requestType & 0x80) != 0 && !reply.empty()) std::memcpy(data, reply.data(), reply.size());
    return static_cast<int>(reply.size());
  }
  int ClaimInterface(uint8_t, uint8_t) override { return 0; }
  int ResetDevice() override { return 0; }

 private:
  FuzzedDataProvider& m_in;
};

// A bus with a few devices of the vendor, each opened as a FuzzLink (or refused).
class FuzzTransport : public UsbTransport {
 public:
  explicit FuzzTransport(FuzzedDataProvider& in) : m_in(in) {}
  std::vector<UsbDeviceRef> Scan(uint16_t vendorId) override {
    std::vector<UsbDeviceRef> refs(m_in.ConsumeIntegralInRange<size_t>(0, 3));
    for (UsbDeviceRef& ref : refs) {
      ref.vendorId = vendorId;
      ref.productId = m_in.ConsumeIntegral<uint16_t>();
      ref.portPath = m_in.ConsumeRandomLengthString(24);
      ref.manufacturerIndex = m_in.ConsumeIntegral<uint8_t>();
      ref.productIndex = m_in.ConsumeIntegral<uint8_t>();
      ref.serialIndex = m_in.ConsumeIntegral<uint8_t>();
    }
    return refs;
  }
  std::unique_ptr<UsbLink> Open(const UsbDeviceRef&, int* error) override {
    if (m_in.ConsumeBool()) {
      *error = kUsbErrorAccess;
      return nullptr;
    }
    return std::make_unique<FuzzLink>(m_in);
  }
  uint64_t NowMs() override { return 0; }
  void SleepMs(uint32_t) override {}

 private:
  FuzzedDataProvider& m_in;
};

void CheckTerminal(const UsbTerminal& terminal) {
  for (const std::string* text : {&terminal.manufacturer, &terminal.product, &terminal.serial})
    for (char c : *text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  const std::string id = TerminalId(terminal);
  FUZZ_CHECK(!id.empty() && id.size() <= kDeviceIdLength);
  FUZZ_CHECK(SameId(id, id));
  FUZZ_CHECK(!TerminalDescription(terminal).empty());

  // Its notifications must read back to the same device, so the wizard finds it again.
  UsbHotplugEvent event;
  event.vendorId = terminal.ref.vendorId;
  event.productId = terminal.ref.productId;
  event.serial = terminal.serial;
  event.portPath = terminal.ref.portPath;
  const DeviceEvent record = MakeHotplugDeviceEvent(event);
  const std::optional<InterfaceRecordView> view =
      ReadInterfaceRecord(record.record.data(), record.record.size());
  FUZZ_CHECK(view.has_value());
  // udev port names ("1-1.2") hold neither '#' nor control characters.
  for (char c : terminal.ref.portPath)
    if (c == '#' || static_cast<unsigned char>(c) < 0x20) return;
  const std::optional<UsbInterfaceNameParts> parts = ParseUsbInterfaceName(view->name);
  FUZZ_CHECK(parts.has_value());
  FUZZ_CHECK(parts->vendorId == event.vendorId && parts->productId == event.productId);
  FUZZ_CHECK(parts->instance == TerminalInstance(event.serial, event.portPath));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: {
      FuzzTransport transport(in);
      for (const UsbTerminal& terminal : ListTerminals(transport, 0x2AB7)) CheckTerminal(terminal);
      break;
    }
    case 1: {
      FuzzLink link(in);
      const TerminalVendorInfo info = ReadVendorInfo(link);
      FUZZ_CHECK(info.deviceInfo.back() == 0);
      break;
    }
    case 2: {
      FuzzLink link(in);
      const bool latin1 = in.ConsumeBool();
      const std::optional<std::string> text =
          ReadStringDescriptor(link, in.ConsumeIntegral<uint8_t>(), latin1);
      if (text && latin1) FUZZ_CHECK(text->size() <= kStringDescriptorMaxChars);
      break;
    }
    case 3: {
      // The class-specific descriptors after an interface descriptor, exactly as long as given.
      const std::vector<uint8_t> extra = in.ConsumeRemainingBytes<uint8_t>();
      const std::optional<dfu::FunctionalDescriptor> functional =
          dfu::FindFunctional(extra.data(), extra.size());
      if (functional) FUZZ_CHECK(extra.size() >= 7);
      break;
    }
    default: {
      const std::string text = in.ConsumeRemainingBytesAsString();
      TerminalVendorInfo info;
      ParseVendorInfoString(text, info);
      if (const std::optional<uint16_t> vendor = ParseUsbVendorIdSetting(text)) {
        char again[16];
        std::snprintf(again, sizeof again, "vid_%04x", *vendor);
        FUZZ_CHECK(ParseUsbVendorIdSetting(again) == vendor);
      }
      if (const std::optional<UsbInterfaceNameParts> parts = ParseUsbInterfaceName(text)) {
        const std::optional<UsbInterfaceNameParts> again =
            ParseUsbInterfaceName(UsbInterfaceName(parts->vendorId, parts->productId, parts->instance));
        FUZZ_CHECK(again && again->vendorId == parts->vendorId && again->productId == parts->productId &&
                   again->instance == parts->instance);
      }
      break;
    }
  }
  return 0;
}
