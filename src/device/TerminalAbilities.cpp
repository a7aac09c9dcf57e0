/*
 * Asks the device library about one terminal and turns the answer into a sentence for the user,
 * empty when there is nothing to tell. Both functions first put the ID into a zeroed buffer of
 * fixed length.
 */
#include "device/TerminalAbilities.h"

#include <array>

#include "device/TerminalIdentity.h"
#include "texts/HostTexts.h"

std::string TerminalAccessNote(DeviceLibrary& library, const std::string& id, texts::Language language) {
  // copy adds no NUL: the extra zero byte closes the text, a shorter ID is padded with zeros and a
  // longer one is cut.
  std::array<char, kDeviceIdLength + 1> deviceId{};
  id.copy(deviceId.data(), kDeviceIdLength);
  switch (library.AccessOf(deviceId.data(), kDeviceIdLength)) {
    case TerminalAccess::kOpen: return {};
    case TerminalAccess::kNoRights: return texts::HostTextFor(texts::HostText::TerminalNoRights, language);
    case TerminalAccess::kUnopenable:
      return texts::HostTextFor(texts::HostText::TerminalUnopenable, language);
  }
  return {};
}

std::string TerminalBusyNote(DeviceLibrary& library, const std::string& id, texts::Language language) {
  std::array<char, kDeviceIdLength + 1> deviceId{};
  id.copy(deviceId.data(), kDeviceIdLength);
  const std::optional<int> holder = library.TerminalBusyBy(deviceId.data(), kDeviceIdLength);
  return holder ? texts::TerminalBusyText(language, UpperCopy(id), *holder, library.TerminalBusyUser())
                : std::string();
}
