// The descriptors of the test terminal: one configuration with one DFU interface whose
// protocol tells the mode, and the strings, vendor strings included.
#include <algorithm>

#include "DfuDeviceEngine.h"
#include "device/usb/TerminalStrings.h"
#include "device/usb/UsbTerminal.h"

namespace {

// These indices go out in the device descriptor and come back as the argument of
// StringDescriptor(), so both sides take them from here. In the descriptor, 0 means that there is
// no such string.
constexpr uint8_t kManufacturerIndex = 1;
constexpr uint8_t kProductIndex = 2;
constexpr uint8_t kSerialIndex = 3;

// Low byte first, as USB wants it: 0x0120 goes out as 20 01.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Each byte becomes one UTF-16 code unit (Latin-1).
std::vector<uint8_t> StringOf(const std::string& text) {
  // Longer text is cut silently. The leading length byte counts the two header bytes as well:
  // "KVRAX" gives 2 + 2 * 5 = 12.
  const size_t n = std::min(text.size(), kStringDescriptorMaxChars);
  std::vector<uint8_t> out{static_cast<uint8_t>(2 + 2 * n), 3};
  // Without the cast, a signed char above 0x7F would be sign-extended: 0xE9 would become 0xFFE9.
  for (size_t i = 0; i < n; ++i) PutU16(out, static_cast<uint8_t>(text[i]));
  return out;
}

}  // namespace

std::optional<EmulatedTerminal::KernelStrings> DfuDeviceEngine::SysfsStrings() const {
  auto text = [this](uint8_t index) {
    const std::optional<std::vector<uint8_t>> d = StringDescriptor(index);
    // UTF-8, as the kernel converts it for sysfs.
    return d ? StringDescriptorText(d->data(), d->size()) : std::string();
  };
  return KernelStrings{text(kManufacturerIndex), text(kProductIndex), text(kSerialIndex)};
}

std::vector<uint8_t> DfuDeviceEngine::Descriptors() const {
  std::vector<uint8_t> d{18, 1};
  PutU16(d, 0x0200);
  d.insert(d.end(), {0, 0, 0, 64});
  PutU16(d, m_config.vendorId);
  PutU16(d, ProductId());
  PutU16(d, BcdDevice());
  // The serial index depends on HasSerial(), as does StringDescriptor(), so the host is never
  // pointed at a string that is then refused.
  d.insert(d.end(),
           {kManufacturerIndex, kProductIndex, static_cast<uint8_t>(HasSerial() ? kSerialIndex : 0), 1});
  // Covers the configuration, interface and functional descriptors, but not the 18 bytes of the
  // device descriptor before them. It must grow with anything appended below.
  const uint16_t total = 9 + 9 + dfu::kFunctionalDescriptorLength;
  d.insert(d.end(), {9, 2});
  PutU16(d, total);
  d.insert(d.end(), {1, 1, 0, 0x80, 50});
  const uint8_t protocol = m_mode == DeviceMode::kDfu ? dfu::kProtocolDfuMode : dfu::kProtocolRuntime;
  d.insert(d.end(), {9, 4, 0, 0, 0, dfu::kInterfaceClass, dfu::kInterfaceSubClass, protocol, 0});
  dfu::FunctionalDescriptor f;
  f.attributes = m_config.attributes;
  f.detachTimeoutMs = m_config.detachTimeoutMs;
  f.transferSize = m_config.transferSize;
  uint8_t functional[dfu::kFunctionalDescriptorLength];
  dfu::EncodeFunctional(f, functional);
  d.insert(d.end(), functional, functional + sizeof functional);
  return d;
}

std::optional<std::vector<uint8_t>> DfuDeviceEngine::StringDescriptor(uint8_t index) const {
  switch (index) {
    case 0: return std::vector<uint8_t>{4, 3, 0x09, 0x04};
    case kManufacturerIndex: return StringOf(m_config.manufacturer);
    case kProductIndex: return StringOf(m_mode == DeviceMode::kDfu ? m_config.dfuProduct : m_config.product);
    case kSerialIndex:
      if (!HasSerial()) return std::nullopt;
      return StringOf(m_config.serial);
    default: break;
  }
  if (!m_config.vendorStrings) return std::nullopt;
  if (index == kVendorInfoStringIndex)
    return StringOf(
        FormatVendorInfoString(m_config.loaderBcd, m_config.model, m_config.firmware3, m_config.loader3));
  // An index below the first one wraps to a huge value here; the next line refuses it.
  const size_t part = static_cast<size_t>(index - kDeviceInfoStringIndex);
  if (index < kDeviceInfoStringIndex || part >= kDeviceInfoStringCount) return std::nullopt;
  const size_t from = part * kStringDescriptorMaxChars;
  // Ends the pieces: empty text has none, and text that exactly fills one piece has no second. It
  // also keeps substr() within its range.
  if (from >= m_config.deviceInfo.size()) return std::nullopt;
  return StringOf(m_config.deviceInfo.substr(from, kStringDescriptorMaxChars));
}
