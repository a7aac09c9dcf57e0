#include "device/DeviceListBuffers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "device/DeviceLibrary.h"
#include "device/TerminalIdentity.h"

namespace {

// The text at `*cursor`, moving the cursor past its NUL; nullopt when the buffer ends first.
std::optional<std::string> NextText(const char* buffer, size_t size, size_t* cursor) {
  if (buffer == nullptr || *cursor >= size) return std::nullopt;
  const char* start = buffer + *cursor;
  const void* nul = std::memchr(start, '\0', size - *cursor);
  if (nul == nullptr) return std::nullopt;
  // With "AB" and its NUL at cursor 0, the length is 2 and the cursor moves to 3.
  const size_t length = static_cast<size_t>(static_cast<const char*>(nul) - start);
  *cursor += length + 1;
  return std::string(start, length);
}

}  // namespace

bool IsOfferedTerminal(std::string_view description) {
  const std::string upper = UpperCopy(description);
  // A DFU description stays only with "V " in it: "X DFU V 1.00" is offered, "X DFU" is not.
  return upper.find("DFU") == std::string::npos || upper.find("V ") != std::string::npos;
}

uint32_t QueryDeviceLists(DeviceLibrary& library, DeviceLists& lists) {
  uint32_t result = kErrorMoreData;
  // The list grew between the two calls: ask once more, then give up.
  for (int attempt = 0; attempt < 2 && result == kErrorMoreData; ++attempt) {
    lists = DeviceLists{};
    result = library.ListVESKDevices(nullptr, &lists.descriptionsSize, nullptr, &lists.idsSize);
    if (result != 0) return result;
    if (lists.descriptionsSize > kMaxListBytes || lists.idsSize > kMaxListBytes) return UPG_ERR_NO_MEMORY;
    // A size of 0 still gets a real buffer, since null buffers would make the call a size
    // query again.
    lists.descriptions.assign(std::max<uint32_t>(lists.descriptionsSize, 1), '\0');
    lists.ids.assign(std::max<uint32_t>(lists.idsSize, 1), '\0');
    uint32_t descriptionsSize = lists.descriptionsSize;
    uint32_t idsSize = lists.idsSize;
    result =
        library.ListVESKDevices(lists.descriptions.data(), &descriptionsSize, lists.ids.data(), &idsSize);
  }
  return result;
}

std::vector<std::string> ReadTextList(const char* buffer, size_t size) {
  std::vector<std::string> texts;
  size_t cursor = 0;
  for (std::optional<std::string> text; (text = NextText(buffer, size, &cursor)) && !text->empty();)
    texts.push_back(std::move(*text));
  return texts;
}

std::vector<DeviceListRow> ReadAllDeviceListRows(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize) {
  std::vector<DeviceListRow> rows;
  size_t descriptionCursor = 0;
  size_t idCursor = 0;
  for (;;) {
    std::optional<std::string> id = NextText(ids, idsSize, &idCursor);
    if (!id || id->empty()) break;
    std::optional<std::string> description = NextText(descriptions, descriptionsSize, &descriptionCursor);
    if (!description) break;
    rows.push_back({std::move(*description), std::move(*id)});
  }
  return rows;
}

std::vector<DeviceListRow> ReadDeviceListBuffers(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize) {
  std::vector<DeviceListRow> rows = ReadAllDeviceListRows(descriptions, descriptionsSize, ids, idsSize);
  std::erase_if(rows, [](const DeviceListRow& row) { return !IsOfferedTerminal(row.description); });
  return rows;
}
