#pragma once
// The strings a listing read from each device, kept for as long as that enumeration of the
// device lasts: a device's strings change only when it enumerates anew. Finding one's own
// terminal then reads nothing from the other terminals on the bus each time it looks, which
// on a bus shared with other installations keeps their terminals free of our requests.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/usb/TerminalStrings.h"

struct ListedStrings {
  std::string manufacturer, product, serial;
  std::optional<TerminalVendorInfo> dfuVendor;  // read only when a listing asked for it
};

class ListedStringsByEnumeration {
 public:
  std::optional<ListedStrings> Find(uint64_t enumeration) const;
  void Keep(uint64_t enumeration, ListedStrings strings);
  // Forgets the devices no longer on the bus.
  void KeepOnly(const std::vector<uint64_t>& present);

 private:
  mutable std::mutex m_mutex;
  std::map<uint64_t, ListedStrings> m_strings;
};
