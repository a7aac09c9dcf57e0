// A terminal another program is updating is refused before anything is asked of it.
#include "device/DeviceLibrary.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/TerminalIdentity.h"
#include "texts/HostTexts.h"
#include "wizard/ZOZIUpgradeDlg.h"

bool ZOZIUpgradeDlg::RefuseBusyTerminal(bool record) {
  std::optional<int> holder = m_library.TerminalBusyBy(m_deviceId.data(), kDeviceIdLength);
  // A start the lock refused is said even when its holder has ended since.
  if (!holder && !record) holder = m_library.LockRefusedBy();
  if (!holder) return false;
  const std::string user = m_library.TerminalBusyUser();
  if (record)
    RecordRefusalBeforeStart(
        HexText(UPG_ERR_TERMINAL_BUSY),
        texts::TerminalBusyText(texts::Language::English, DeviceIdText(m_deviceId), *holder, user),
        PathNamePart(m_packagePath));
  m_host.MessageBox(
      texts::TerminalBusyText(texts::LanguageFromOffset(m_langOffset), m_deviceId.data(), *holder, user),
      m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
  return true;
}

// A run refused before its start leaves that on record: the run that lost the terminal to
// another program names the holder.
void ZOZIUpgradeDlg::RecordRefusalBeforeStart(const std::string& code, const std::string& reason,
                                              const std::string& packageName) {
  m_attempt.Open(DeviceIdText(m_deviceId), m_deviceModel != 0 ? std::to_string(m_deviceModel) : "",
                 m_productInfo, packageName);
  m_attempt.SetVersionsBefore(VersionsBeforeNow());
  if (m_step >= 2) m_attempt.SetPartCount(1, m_iniFileCount + m_partCount);  // the package was accepted
  m_attempt.End(AttemptOutcome::NotStarted, code, reason);
}
