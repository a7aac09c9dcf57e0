/*
 * Writes a terminal's control transfers as umockdev text, reads them back, and plays them to a
 * host in place of a real terminal. UsbRecorder collects what the bus reports and Save writes one
 * numbered pair of files per enumeration. LoadUsbRecording reads the pairs, ReplayTerminal::Create
 * turns them into devices, and Control then walks through the current device's exchanges in order.
 * When these are used up and the host has detached or reset the terminal, it asks to leave the
 * bus, and Reenumerate moves on to the next recorded device.
 */
#include "UsbRecording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "device/usb/DfuProtocol.h"

namespace {

constexpr unsigned kControlUrb = 2;  // USBDEVFS_URB_TYPE_CONTROL

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[3];
  for (uint8_t v : bytes) std::snprintf(b, sizeof b, "%02X", v), out += b;
  return out;
}

bool FromHex(const std::string& hex, std::vector<uint8_t>* out) {
  // An empty text passes and gives no bytes, so callers check the size they need.
  if (hex.size() % 2 != 0) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return false;
    out->push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// Lays the setup packet out as on the wire, low byte first: a length of 0x0102 becomes 02 01.
// Recorded buffers begin with the same eight bytes, so the two compare directly.
std::vector<uint8_t> SetupBytes(const UsbSetup& s) {
  return {s.requestType,
          s.request,
          static_cast<uint8_t>(s.value),
          static_cast<uint8_t>(s.value >> 8),
          static_cast<uint8_t>(s.index),
          static_cast<uint8_t>(s.index >> 8),
          static_cast<uint8_t>(s.length),
          static_cast<uint8_t>(s.length >> 8)};
}

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  // Fails only when the file cannot be opened; an empty file gives an empty text.
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

// An attribute or property of the description's first device (the terminal itself;
// umockdev-record prints its parents after it).
std::string Field(const std::string& description, const std::string& prefix) {
  std::istringstream lines(description);
  std::string line;
  while (std::getline(lines, line)) {
    // A blank line ends the first device, so a parent's idVendor is never taken for the
    // terminal's.
    if (line.empty()) break;
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    // Drops a closing backslash and n, two characters in the file: "1234\n" gives "1234".
    if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\\n") == 0) value.resize(value.size() - 2);
    return value;
  }
  // A missing field reads as empty, which strtoul in Create turns into 0.
  return {};
}

bool IsDetach(const std::vector<uint8_t>& buffer) {
  // 0x21 marks a class request to an interface, from host to device; the request number alone
  // would not be enough.
  return buffer.size() >= 8 && buffer[0] == 0x21 && buffer[1] == static_cast<uint8_t>(dfu::Request::kDetach);
}

}  // namespace

std::string UsbdevfsIoctlText(const std::string& devnode, const std::vector<RecordedExchange>& exchanges) {
  std::string text = "@DEV " + devnode + " (usbdevfs)\n";
  for (const RecordedExchange& e : exchanges) {
    // ret type endpoint status flags buffer_length actual_length error_count buffer
    char head[96];
    // An IN answer of 18 bytes is written with buffer length 26 and actual length 18, a stall with
    // status -EPIPE and actual length 0. The length the host asked for survives inside the setup
    // packet.
    std::snprintf(head, sizeof head, "USBDEVFS_REAPURB 0 %u 0 %d 0 %zu %d 0 ", kControlUrb,
                  e.result < 0 ? -EPIPE : 0, e.buffer.size(), e.result < 0 ? 0 : e.result);
    text += head + Hex(e.buffer) + "\n";
  }
  return text;
}

bool ReadUsbdevfsIoctl(const std::string& text, std::vector<RecordedExchange>* exchanges,
                       std::string* error) {
  exchanges->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream words(line);
    std::string name;
    int ret = 0, status = 0, actual = 0, errors = 0;
    unsigned type = 0, endpoint = 0, flags = 0;
    size_t length = 0;
    std::string hex;
    // Passes over the @DEV heading, blank lines and other ioctls; they still count in the line
    // numbers of the errors.
    if (!(words >> name) || name != "USBDEVFS_REAPURB") continue;
    if (!(words >> ret >> type >> endpoint >> status >> flags >> length >> actual >> errors >> hex)) {
      *error = "line " + std::to_string(number) + ": not a URB record";
      return false;
    }
    if (type != kControlUrb) continue;
    RecordedExchange e;
    // Eight bytes are the least, as the setup packet is read from the buffer below.
    if (!FromHex(hex, &e.buffer) || e.buffer.size() != length || length < 8) {
      *error = "line " + std::to_string(number) + ": the buffer does not hold its length";
      return false;
    }
    // Every failed status becomes a stall, whatever the error was.
    e.result = status != 0 ? -1 : actual;
    // The setup packet's length field, low byte first: 40 00 means 64.
    const int requested = e.buffer[6] | e.buffer[7] << 8;
    // Keeps an answer within what the host asked for, on which the copy in ReplayTerminal::Control
    // relies. A stall's -1 counts as no data.
    if (e.result > requested || 8 + static_cast<size_t>(std::max(e.result, 0)) > length) {
      *error = "line " + std::to_string(number) + ": more bytes answered than asked for or held";
      return false;
    }
    // An IN transfer's buffer holds only what was answered.
    if ((e.buffer[0] & 0x80) != 0 && e.result >= 0) e.buffer.resize(8 + static_cast<size_t>(e.result));
    exchanges->push_back(std::move(e));
  }
  return true;
}

void UsbRecorder::Enumerated(const std::string& devnode, const std::string& description) {
  // Grows in step with m_enumerations; Save pairs the two by index.
  m_devnodes.push_back(devnode);
  m_enumerations.push_back({description, {}});
}

void UsbRecorder::Exchanged(const std::vector<uint8_t>& buffer, int result) {
  // Belongs to the latest enumeration. What comes before the first one has no description to go
  // with and is dropped.
  if (!m_enumerations.empty()) m_enumerations.back().exchanges.push_back({buffer, result});
}

// The folder must exist already. After a failure, the pairs written before it stay on disk.
bool UsbRecorder::Save(const std::string& folder, std::string* error) const {
  for (size_t i = 0; i < m_enumerations.size(); ++i) {
    const std::string base = folder + "/" + std::to_string(i + 1);
    std::ofstream description(base + ".umockdev", std::ios::binary);
    std::ofstream ioctl(base + ".ioctl", std::ios::binary);
    description << m_enumerations[i].description;
    ioctl << UsbdevfsIoctlText(m_devnodes[i], m_enumerations[i].exchanges);
    // The flush also shows a file that could not be opened, since such a stream is already in a
    // failed state.
    if (!description.flush() || !ioctl.flush()) {
      *error = base + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool LoadUsbRecording(const std::string& folder, std::vector<RecordedEnumeration>* enumerations,
                      std::string* error) {
  enumerations->clear();
  for (int n = 1;; ++n) {
    const std::string base = folder + "/" + std::to_string(n);
    RecordedEnumeration e;
    std::string ioctl;
    // The first missing number ends the recording: with 1, 2 and 4 present, only 1 and 2 are
    // loaded.
    if (!ReadText(base + ".umockdev", &e.description)) break;
    if (!ReadText(base + ".ioctl", &ioctl)) {
      *error = base + ".ioctl: missing beside " + base + ".umockdev";
      return false;
    }
    if (!ReadUsbdevfsIoctl(ioctl, &e.exchanges, error)) {
      *error = base + ".ioctl: " + *error;
      return false;
    }
    enumerations->push_back(std::move(e));
  }
  if (enumerations->empty()) *error = folder + ": no 1.umockdev";
  return !enumerations->empty();
}

std::unique_ptr<ReplayTerminal> ReplayTerminal::Create(std::vector<RecordedEnumeration> enumerations,
                                                       std::string* error) {
  auto terminal = std::unique_ptr<ReplayTerminal>(new ReplayTerminal());
  for (RecordedEnumeration& e : enumerations) {
    Device d;
    d.vendorId =
        static_cast<uint16_t>(std::strtoul(Field(e.description, "A: idVendor=").c_str(), nullptr, 16));
    d.productId =
        static_cast<uint16_t>(std::strtoul(Field(e.description, "A: idProduct=").c_str(), nullptr, 16));
    d.bcdDevice =
        static_cast<uint16_t>(std::strtoul(Field(e.description, "A: bcdDevice=").c_str(), nullptr, 16));
    d.serial = Field(e.description, "A: serial=");
    const std::string manufacturer = Field(e.description, "A: manufacturer="),
                      product = Field(e.description, "A: product=");
    // With neither manufacturer nor product, the strings stay unset and the bus shows the serial
    // by itself.
    if (!manufacturer.empty() || !product.empty()) d.strings = KernelStrings{manufacturer, product, d.serial};
    // 18 bytes is the size of a USB device descriptor, which stands first in the descriptors.
    if (!FromHex(Field(e.description, "H: descriptors="), &d.descriptors) || d.descriptors.size() < 18 ||
        d.vendorId == 0) {
      *error = "enumeration " + std::to_string(terminal->m_devices.size() + 1) +
               ": no USB device with idVendor and descriptors in its description";
      return nullptr;
    }
    d.exchanges = std::move(e.exchanges);
    terminal->m_devices.push_back(std::move(d));
  }
  // Now() indexes the list without a check, so a terminal needs at least one device.
  if (terminal->m_devices.empty()) {
    *error = "no enumeration recorded";
    return nullptr;
  }
  return terminal;
}

// Tries three things in turn: the request recorded next, a repeat of the last IN request, and
// finally a stall that is noted as a divergence.
int ReplayTerminal::Control(const UsbSetup& setup, uint8_t* data) {
  std::vector<uint8_t> request = SetupBytes(setup);
  const bool in = (setup.requestType & 0x80) != 0;
  if (!in) request.insert(request.end(), data, data + setup.length);
  // An IN request is known by its setup packet alone, as its recorded data is the answer; an OUT
  // request must match in its data too.
  auto asked = [&request, in](const RecordedExchange& e) {
    return in ? std::equal(request.begin(), request.end(), e.buffer.begin(), e.buffer.begin() + 8)
              : request == e.buffer;
  };
  auto answer = [&](const RecordedExchange& e) {
    if (in && e.result > 0) std::memcpy(data, e.buffer.data() + 8, static_cast<size_t>(e.result));
    // Set before LeaveWhenPlayed reads it, so a detach that ends the recording lets the terminal
    // leave at once.
    m_lastWasDetach = IsDetach(e.buffer);
    return e.result;
  };
  const std::vector<RecordedExchange>& recorded = Now().exchanges;
  // Recorded repeats of the last request that the host does not make now are passed over.
  while (m_next < recorded.size() && !asked(recorded[m_next]) && m_last &&
         recorded[m_next].buffer == m_last->buffer)
    ++m_next;
  if (m_next < recorded.size() && asked(recorded[m_next])) {
    // Copied, so that it can be given again after m_next has moved on.
    m_last = recorded[m_next++];
    const int result = answer(*m_last);
    LeaveWhenPlayed();
    return result;
  }
  // Only IN requests may repeat, and m_next stays where it is. An OUT request sent twice would be
  // a second write, so it counts as a divergence.
  if (m_last && asked(*m_last) && (m_last->buffer[0] & 0x80) != 0) return answer(*m_last);  // polled again
  // Only the first divergence is kept, as later ones may merely follow from it. Each side shows at
  // most 64 hex digits, that is 32 bytes.
  if (m_divergence.empty()) {
    char what[160];
    std::snprintf(what, sizeof what, "enumeration %zu, request %zu: the host asked %s", m_current + 1,
                  m_next + 1, Hex(request).substr(0, 64).c_str());
    m_divergence = what;
    m_divergence += m_next < recorded.size()
                        ? ", the recording has " + Hex(recorded[m_next].buffer).substr(0, 64)
                        : ", beyond the end of the recording";
  }
  return -1;
}

void ReplayTerminal::BusReset() {
  // Remembered, so a reset that comes before the last recorded request takes effect once that
  // request is played.
  m_reset = true;
  LeaveWhenPlayed();
}

// The terminal leaves the bus when what it answered in this enumeration is played and the
// host detached or reset it, and a further enumeration was recorded.
void ReplayTerminal::LeaveWhenPlayed() {
  // The last device never leaves, since there is none to follow it.
  if (m_next >= Now().exchanges.size() && (m_reset || m_lastWasDetach) && m_current + 1 < m_devices.size())
    m_leaving = true;
}

void ReplayTerminal::Reenumerate() {
  // Relies on m_leaving, which is set only when a further device exists.
  ++m_current;
  m_next = 0;
  // Otherwise a poll could be answered with the previous device's last status.
  m_last.reset();
  m_lastWasDetach = m_reset = m_leaving = false;
}

size_t ReplayTerminal::Unplayed() const {
  // With 3 of 5 requests played here and 4 in the next enumeration, the result is 2 + 4 = 6.
  // Repeats that Control passed over count as played.
  size_t left = Now().exchanges.size() - m_next;
  for (size_t i = m_current + 1; i < m_devices.size(); ++i) left += m_devices[i].exchanges.size();
  return left;
}
