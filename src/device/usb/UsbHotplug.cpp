/*
 * Turns raw hot-plug events into the device records the program expects, and reads such records
 * back. Names are built from vendor, product and instance, and ParseUsbInterfaceName takes them
 * apart again. UsbDeviceEvents drains its monitor, holds arrivals back briefly until the bus
 * listing shows them, and remembers where each terminal was seen. Locate uses that memory to map a
 * name to an id and a port, so it knows best those terminals whose arrival TakeDueEvents has
 * already handed on.
 */
#include "device/usb/UsbHotplug.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "device/DeviceNotification.h"
#include "device/TerminalIdentity.h"
#include "device/usb/UsbTerminal.h"

namespace {

// Exactly four hex digits in either case, starting at `at`; text that is too short or holds
// another character gives nothing rather than a partial value.
std::optional<uint16_t> HexField(const std::string& text, size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  uint16_t v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                              : -1;
    if (d < 0) return std::nullopt;
    v = static_cast<uint16_t>(v << 4 | d);
  }
  return v;
}

}  // namespace

std::string HotplugInterfaceName(const UsbHotplugEvent& event) {
  return UsbInterfaceName(event.vendorId, event.productId, TerminalInstance(event.serial, event.portPath));
}

DeviceEvent MakeHotplugDeviceEvent(const UsbHotplugEvent& event) {
  DeviceEvent out;
  out.type = event.arrival ? kDbtDeviceArrival : kDbtDeviceRemoveComplete;
  out.record = MakeInterfaceRecord(kGuidUsbDevice, HotplugInterfaceName(event));
  return out;
}

std::optional<UsbInterfaceNameParts> ParseUsbInterfaceName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t vid = lower.find("vid_");
  const size_t pid = lower.find("&pid_", vid == std::string::npos ? 0 : vid);
  // "vid_" and its four digits take 8 characters, so "&pid_" must start exactly there. In
  // "vid_2ab7&pid_0001#X1#" it is at 8, the first '#' at 17 and the second at 20, which gives the
  // instance "X1".
  if (vid == std::string::npos || pid != vid + 8) return std::nullopt;
  const std::optional<uint16_t> v = HexField(lower, vid + 4);
  const std::optional<uint16_t> p = HexField(lower, pid + 5);
  const size_t from = pid + 9;
  if (!v || !p || from >= name.size() || name[from] != '#') return std::nullopt;
  const size_t to = name.find('#', from + 1);
  if (to == std::string::npos) return std::nullopt;
  // Cut from `name`, not from the lowered copy, so the instance keeps its letter case.
  return UsbInterfaceNameParts{*v, *p, name.substr(from + 1, to - from - 1)};
}

std::vector<UsbHotplugEvent> BusChanges(const std::vector<UsbBusEntry>& before,
                                        const std::vector<UsbBusEntry>& now) {
  // The device number is compared too: a terminal that re-enumerated between two looks has a new
  // number on the same port, and so shows up as a departure and an arrival.
  auto same = [](const UsbBusEntry& a, const UsbBusEntry& b) {
    return a.portPath == b.portPath && a.deviceNumber == b.deviceNumber && a.vendorId == b.vendorId &&
           a.productId == b.productId;
  };
  auto holds = [&](const std::vector<UsbBusEntry>& list, const UsbBusEntry& e) {
    return std::any_of(list.begin(), list.end(), [&](const UsbBusEntry& x) { return same(x, e); });
  };
  std::vector<UsbHotplugEvent> out;
  // Departures go first. In the other order, TakeDueEvents would take a re-enumerated terminal's
  // arrival for one that had already left again.
  for (const UsbBusEntry& e : before)
    if (!holds(now, e)) out.push_back({false, e.vendorId, e.productId, e.serial, e.portPath});
  for (const UsbBusEntry& e : now)
    if (!holds(before, e)) out.push_back({true, e.vendorId, e.productId, e.serial, e.portPath});
  return out;
}

std::vector<DeviceEvent> UsbDeviceEvents::TakeDueEvents() {
  std::vector<DeviceEvent> out;
  if (!m_monitor) return out;
  std::vector<UsbHotplugEvent> batch;
  auto take = [&] {
    for (UsbHotplugEvent& e : m_monitor->Drain())
      if (e.vendorId == m_vendorId) batch.push_back(std::move(e));
  };
  take();
  // The arrivals are handed on once the devices still on the bus are listed. One that came
  // and left again (a terminal that re-enumerated twice, common when several are updated
  // at once) will never be: events that come in the meantime join the batch, and an arrival
  // followed by another event of its port is not waited for.
  std::vector<bool> listed(batch.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArrivalWaitMs);
  for (;;) {
    // Growing the list keeps the earlier answers, so an arrival once found is not looked up again.
    listed.resize(batch.size(), false);
    bool waiting = false;
    for (size_t i = 0; i < batch.size(); ++i) {
      if (!batch[i].arrival || listed[i]) continue;
      // With arrival, departure, arrival on one port, only the last is waited for. All three are
      // still handed on, in order.
      const bool leftAgain =
          std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1, batch.end(),
                      [&](const UsbHotplugEvent& e) { return e.portPath == batch[i].portPath; });
      listed[i] = leftAgain || !m_listed || m_listed(batch[i]);
      waiting = waiting || !listed[i];
    }
    // The deadline covers the whole call, not each arrival; once it passes, arrivals are handed on
    // even if still unlisted.
    if (!waiting || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    take();
  }
  for (const UsbHotplugEvent& e : batch) {
    // Departures do not erase the entry, so Locate can still name a terminal that has just left.
    if (e.arrival)
      m_seen[UpperCopy(TerminalInstance(e.serial, e.portPath))] = {TerminalId(e.serial, e.portPath),
                                                                   e.portPath};
    out.push_back(MakeHotplugDeviceEvent(e));
  }
  return out;
}

// Tries the remembered arrivals first, then a port spelled out in the instance, and last the
// instance itself cut to the id length, with no port. An unreadable name gives an empty location.
TerminalLocation UsbDeviceEvents::Locate(const std::string& interfaceName) const {
  const std::optional<UsbInterfaceNameParts> parts = ParseUsbInterfaceName(interfaceName);
  if (!parts) return {};
  const auto seen = m_seen.find(UpperCopy(parts->instance));
  if (seen != m_seen.end()) return seen->second;
  // A serial-less terminal's instance names its port.
  const std::string port = PortInstance("");
  if (UpperCopy(parts->instance).rfind(UpperCopy(port), 0) == 0) {
    const std::string path = parts->instance.substr(port.size());
    return {TerminalId("", path), path};
  }
  return {parts->instance.substr(0, kDeviceIdLength), ""};
}

std::optional<uint64_t> UsbDeviceEvents::NextDueMs() const {
  // The zero timeout makes this a check without waiting: 0 means events can be taken now, no value
  // means none are pending or there is no descriptor to watch.
  pollfd p{WaitFd(), POLLIN, 0};
  if (p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return 0;
  return std::nullopt;
}
