// A terminal another program is updating is refused before anything is asked of it.
#include "device/DeviceLibrary.h"
#include "texts/HostTexts.h"
#include "wizard/ZOZIUpgradeDlg.h"

bool ZOZIUpgradeDlg::RefuseBusyTerminal() {
  const std::optional<int> holder = m_library.TerminalBusyBy(m_deviceId.data(), kDeviceIdLength);
  if (!holder) return false;
  m_host.MessageBox(
      texts::TerminalBusyText(texts::LanguageFromOffset(m_langOffset), m_deviceId.data(), *holder),
      m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
  return true;
}
