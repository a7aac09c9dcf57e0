#pragma once
// The two lists ListVESKDevices fills: NUL-terminated texts closed by an empty one,
// entry i of both being one terminal.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct DeviceListRow {
  std::string description;
  std::string id;
};

// The terminals to offer, in list order. Never reads past either buffer: a text without
// its NUL, or a description list shorter than the id list, ends the walk with the rows
// read so far. Terminals running their DFU loader without stating versions are left out.
std::vector<DeviceListRow> ReadDeviceListBuffers(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize);

// False for a terminal that runs its DFU loader and states no versions: it cannot be updated.
bool IsOfferedTerminal(std::string_view description);
