#pragma once
// The two lists ListVESKDevices fills: NUL-terminated texts closed by an empty one,
// entry i of both being one terminal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class DeviceLibrary;

struct DeviceListRow {
  std::string description;
  std::string id;
};

// The two lists as the library filled them.
struct DeviceLists {
  std::vector<char> descriptions;
  std::vector<char> ids;
  uint32_t descriptionsSize = 0;  // as reserved; the walk reads no further
  uint32_t idsSize = 0;
};

// Far beyond any real list; a larger size is taken as a library fault, not allocated.
constexpr uint32_t kMaxListBytes = 1u << 20;

// The size query and the fill, asked once more when the list grew in between (122); the
// library's code otherwise, UPG_ERR_NO_MEMORY for a size beyond kMaxListBytes.
uint32_t QueryDeviceLists(DeviceLibrary& library, DeviceLists& lists);

// The texts of one list up to its closing empty text or the end of the buffer; a text
// without its NUL ends the walk.
std::vector<std::string> ReadTextList(const char* buffer, size_t size);

// Every terminal of the lists, in list order, the DFU loaders among them. Never reads past
// either buffer: a text without its NUL, or a description list shorter than the id list,
// ends the walk with the rows read so far.
std::vector<DeviceListRow> ReadAllDeviceListRows(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize);

// The terminals to offer, in list order. Never reads past either buffer: a text without
// its NUL, or a description list shorter than the id list, ends the walk with the rows
// read so far. Terminals running their DFU loader without stating versions are left out.
std::vector<DeviceListRow> ReadDeviceListBuffers(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize);

// False for a terminal that runs its DFU loader and states no versions: it cannot be updated.
bool IsOfferedTerminal(std::string_view description);
