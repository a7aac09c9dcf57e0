/*
 * Walks the two lists in step, one cursor for each, and the id list leads: its closing empty text
 * is the normal end. Both cursors have moved on before a terminal is filtered, so one that is left
 * out does not shift the pairs after it.
 */
#include "device/DeviceListBuffers.h"

#include <cstring>
#include <optional>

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

std::vector<DeviceListRow> ReadDeviceListBuffers(const char* descriptions, size_t descriptionsSize,
                                                 const char* ids, size_t idsSize) {
  std::vector<DeviceListRow> rows;
  size_t descriptionCursor = 0;
  size_t idCursor = 0;
  for (;;) {
    std::optional<std::string> id = NextText(ids, idsSize, &idCursor);
    if (!id || id->empty()) break;
    std::optional<std::string> description = NextText(descriptions, descriptionsSize, &descriptionCursor);
    if (!description) break;
    if (IsOfferedTerminal(*description)) rows.push_back({std::move(*description), std::move(*id)});
  }
  return rows;
}
