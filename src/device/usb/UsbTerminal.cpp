/*
 * Turns the devices of one USB vendor into terminals with readable strings, and derives the names
 * and comparisons by which they are told apart. ListTerminals scans the transport and fills each
 * entry from the strings kept for its enumeration, from the system's copy, or from the device
 * itself through ReadStringDescriptor. What was read completely goes back into `transport.listed`,
 * so that store must live as long as the listings that are to profit from it. The description, ID
 * and instance functions work on the strings alone and need no open device.
 */
#include "device/usb/UsbTerminal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr uint8_t kRequestTypeStandardIn = 0x80;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kStringDescriptorType = 3;
constexpr uint16_t kLangEnglishUs = 0x0409;

// String descriptor 0 holds the language list, whose first entry sits in bytes 2 and 3, low byte
// first: 09 04 gives 0x0409. A failed, short or mistyped answer falls back to US English, so the
// string itself is still asked for.
uint16_t FirstLanguage(UsbLink& link) {
  uint8_t buf[255];
  const int n = link.Control(kRequestTypeStandardIn, kGetDescriptor, kStringDescriptorType << 8, 0, buf,
                             sizeof buf, kStringTimeoutMs);
  if (n >= 4 && buf[1] == kStringDescriptorType) return static_cast<uint16_t>(buf[2] | buf[3] << 8);
  return kLangEnglishUs;
}

// Encodes one UTF-16 unit in one to three bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
// Units are taken singly, so a surrogate pair comes out as two question marks.
void AppendUtf8(std::string& out, uint16_t unit) {
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | unit >> 6);
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else if (unit < 0xD800 || unit > 0xDFFF) {
    out += static_cast<char>(0xE0 | unit >> 12);
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += '?';  // a half of a surrogate pair: terminal strings have no use for them
  }
}

// Printable text only: these strings become list entries and interface names.
std::string Printable(const std::string& text) {
  std::string out;
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would otherwise be negative,
  // count as control characters and be blanked.
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  return out;
}

std::string ThreePartText(uint32_t value) {
  char buf[16];
  // One byte for each part, the top byte ignored: 0x00040701 gives "4.7.1". The longest result,
  // "255.255.255", fits the buffer.
  std::snprintf(buf, sizeof buf, "%u.%u.%u", value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
  return buf;
}

// FNV-1a: a short, stable stand-in for port paths too long for a device ID.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace

std::optional<std::string> ReadStringDescriptor(UsbLink& link, uint8_t index, bool latin1) {
  const uint16_t lang = index == 0 ? 0 : FirstLanguage(link);
  uint8_t buf[255];
  const int n = link.Control(kRequestTypeStandardIn, kGetDescriptor, kStringDescriptorType << 8 | index, lang,
                             buf, sizeof buf, kStringTimeoutMs);
  // Transfer errors are negative, so the length test catches them along with answers too short to
  // hold a type byte.
  if (n < 2 || buf[1] != kStringDescriptorType) return std::nullopt;
  return StringDescriptorText(buf, static_cast<size_t>(n), latin1);
}

std::string StringDescriptorText(const uint8_t* descriptor, size_t size, bool latin1) {
  // Trusts neither length alone: the text ends at the bytes received or at the descriptor's own
  // length byte, whichever is smaller. With 8 received and a length byte of 6, two units are read;
  // an odd last byte is dropped.
  const size_t length = size < 2 ? 0 : std::min<size_t>(size, descriptor[0]);
  std::string out;
  for (size_t i = 2; i + 1 < length; i += 2) {
    const uint16_t unit = static_cast<uint16_t>(descriptor[i] | descriptor[i + 1] << 8);
    if (latin1)
      out += static_cast<char>(unit <= 0xFF ? unit : '?');
    else
      AppendUtf8(out, unit);
  }
  return out;
}

std::vector<UsbTerminal> ListTerminals(UsbTransport& transport, uint16_t vendorId, bool describeDfuMode) {
  std::vector<UsbTerminal> out;
  std::vector<uint64_t> present;
  for (const UsbDeviceRef& ref : transport.Scan(vendorId)) {
    UsbTerminal t;
    t.ref = ref;
    if (ref.enumeration != 0) present.push_back(ref.enumeration);
    // Read before in this enumeration: the same strings, and the device could be opened then.
    std::optional<ListedStrings> known =
        ref.enumeration != 0 ? transport.listed.Find(ref.enumeration) : std::nullopt;
    // Kept strings do for a listing unless it wants the loader's versions of a terminal in DFU
    // mode and an earlier listing did not read them; then the device is opened again.
    if (known && (!describeDfuMode || !t.InDfuMode() || known->dfuVendor)) {
      t.manufacturer = known->manufacturer;
      t.product = known->product;
      t.serial = known->serial;
      if (known->dfuVendor) t.dfuVendor = *known->dfuVendor;
      out.push_back(std::move(t));
      continue;
    }
    std::unique_ptr<UsbLink> link = transport.Open(ref, &t.openError);
    if (link) {
      // The system's copy where it has one; the device is asked only for what it lacks.
      const std::optional<ListedStrings> kernel = transport.KernelStrings(ref);
      bool complete = true;  // a string that could not be read is not kept: asked again next time
      // Index 0 means the device has no such string, which is an answer and not a failed read, so
      // `complete` stays true. Both sources pass through Printable and so yield the same form.
      auto text = [&](uint8_t index, std::string ListedStrings::*field) {
        if (index == 0) return std::string();
        if (kernel) return Printable((*kernel).*field);
        const std::optional<std::string> read = ReadStringDescriptor(*link, index);
        complete = complete && read.has_value();
        return Printable(read.value_or(""));
      };
      t.manufacturer = text(ref.manufacturerIndex, &ListedStrings::manufacturer);
      t.product = text(ref.productIndex, &ListedStrings::product);
      t.serial = text(ref.serialIndex, &ListedStrings::serial);
      ListedStrings strings{t.manufacturer, t.product, t.serial, std::nullopt};
      if (describeDfuMode && t.InDfuMode()) {
        bool vendorRead = false;
        // Set in both places: the entry returned now, and the strings kept for later listings.
        strings.dfuVendor = t.dfuVendor = ReadVendorInfo(*link, &vendorRead);
        complete = complete && vendorRead;
      }
      if (complete && ref.enumeration != 0) transport.listed.Keep(ref.enumeration, std::move(strings));
    } else if (t.openError != kUsbErrorNoDevice && t.openError != kUsbErrorNotFound) {
      // (a device that left between the scan and the open is no news)
      std::fprintf(stderr, "zozi-upgrade: cannot open USB device %04x:%04x at %s: %s\n", ref.vendorId,
                   ref.productId, ref.portPath.c_str(), UsbErrorName(t.openError));
    }
    out.push_back(std::move(t));
  }
  // `present` also holds devices that could not be opened or read, as they are still on the bus
  // under the same enumeration.
  transport.listed.KeepOnly(present);
  return out;
}

TerminalVendorInfo ReadVendorInfo(UsbLink& link, bool* complete) {
  TerminalVendorInfo info;
  const std::optional<std::string> text = ReadStringDescriptor(link, kVendorInfoStringIndex);
  if (text) ParseVendorInfoString(*text, info);
  if (complete) *complete = text.has_value();
  std::string bytes;
  for (uint8_t i = 0; i < kDeviceInfoStringCount; ++i) {
    std::optional<std::string> part = ReadStringDescriptor(link, kDeviceInfoStringIndex + i, true);
    // The pieces are joined without gaps, so going on after a missing one would put the later
    // bytes at the wrong offsets.
    if (!part) break;
    bytes += *part;
  }
  // The last byte stays NUL so the wizard always finds the end of the text.
  for (size_t i = 0; i < bytes.size() && i + 1 < info.deviceInfo.size(); ++i)
    info.deviceInfo[i] = static_cast<uint8_t>(bytes[i]);
  return info;
}

std::string TerminalDescription(const UsbTerminal& terminal) {
  std::string text = terminal.manufacturer;
  if (!terminal.product.empty()) text += (text.empty() ? "" : " ") + terminal.product;
  if (text.empty()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "USB terminal vid_%04x&pid_%04x%s", terminal.ref.vendorId,
                  terminal.ref.productId, terminal.openError != 0 ? " (no access)" : "");
    text = buf;
  }
  // The wizard tells a terminal running its DFU loader by "DFU" in its description.
  std::string upper = text;
  // Only the copy used for searching is changed; the text returned keeps its own letter case.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!terminal.InDfuMode()) return text;
  if (upper.find("DFU") == std::string::npos) text += " DFU";
  const TerminalVendorInfo& v = terminal.dfuVendor;
  // Both versions must be known in three parts. A loader of 0x010203 with firmware 0x040701 adds "
  // V 1.2.3 V.4.7.1"; a text that already holds "V " is left as it is.
  if (upper.find("V ") == std::string::npos && v.firmware3 != 0 && v.loader3 != 0)
    text += " V " + ThreePartText(v.loader3) + " V." + ThreePartText(v.firmware3);
  return text;
}

std::string PortInstance(const std::string& portPath) {
  return "port&" + portPath;
}

std::string TerminalId(const std::string& serial, const std::string& portPath) {
  if (!serial.empty()) return serial.substr(0, kDeviceIdLength);
  std::string id = "P" + portPath;
  // A short path stays readable: "1-1.2" gives "P1-1.2".
  if (id.size() <= kDeviceIdLength) return id;
  char buf[24];
  // Dropping 4 of the 64 hash bits leaves 60, which is exactly 15 hex digits; with the "P" that
  // makes 16 characters.
  std::snprintf(buf, sizeof buf, "P%015llx", static_cast<unsigned long long>(Fnv1a(portPath) >> 4));
  return buf;
}

std::string TerminalInstance(const std::string& serial, const std::string& portPath) {
  if (serial.empty()) return PortInstance(portPath);
  std::string out = serial;
  for (char& c : out)
    if (c == '#' || c == '\\' || c == '/') c = '_';  // would break the interface name apart
  return out;
}

bool SameId(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool SameTerminal(const UsbTerminal& a, const UsbTerminal& b) {
  if (!a.serial.empty() && !b.serial.empty()) return a.serial == b.serial;
  // Reached when at least one side has no serial. Two unknown ports must not count as the same
  // one, hence the test for an empty path.
  return !a.ref.portPath.empty() && a.ref.portPath == b.ref.portPath;
}
