// The reaction to the code an installation attempt ends its start-up with.
#include "device/DeviceLibrary.h"
#include "device/TerminalIdentity.h"
#include "install/EntryResults.h"
#include "texts/HostTexts.h"
#include "texts/Notices.h"
#include "texts/StringTable.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

std::string ZOZIUpgradeDlg::StartRefusalText(uint32_t code, const EntryResultRule& rule) const {
  // In English, as every reason of an attempt: the history and the CLI speak it.
  const texts::Language english = texts::Language::English;
  const texts::ContactData contact{m_settings.supportPhoneNumber, m_settings.supportWebAddress};
  switch (rule.message) {
    case EntryMessage::String: return LoadString(rule.stringId);
    case EntryMessage::LoaderVersion: return LoadString(m_dfuMode == 1 ? 137 : 148);
    case EntryMessage::ProductMismatchNotice:
      return texts::NoticeFor(texts::NoticeKind::ProductMismatch, english, contact).text;
    case EntryMessage::VersionMismatchNotice:
      return texts::NoticeFor(texts::NoticeKind::VersionMismatch, english, contact).text;
    case EntryMessage::Text:
      return code == UPG_ERR_CATALOG_VERSION ? texts::CatalogVersionText(english)
                                             : texts::FirmwareFormatText(english);
    case EntryMessage::TerminalBusy: {
      std::optional<int> holder = m_library.TerminalBusyBy(m_deviceId.data(), kDeviceIdLength);
      if (!holder) holder = m_library.LockRefusedBy();  // it has ended since it refused the lock
      return texts::TerminalBusyText(english, DeviceIdText(m_deviceId), holder.value_or(0),
                                     m_library.TerminalBusyUser());
    }
    case EntryMessage::LockUnavailable: return m_library.LockProblem();
    case EntryMessage::NotRecorded: return UnrecordedText(english);
    case EntryMessage::None: break;
  }
  return {};
}

void ZOZIUpgradeDlg::ReportEntryResult(uint32_t code, PpuEntryNode* node) {
  const EntryResultRule rule = LookupEntryResult(code);
  if (rule.failedStart) ResetAfterFailedStart();
  RecordStartResult(code, StartRefusalText(code, rule));

  if (code == UPG_OK) {
    StartProgressDisplay();
    return;
  }
  if (code == UPG_CONTINUE_AT_FIRMWARE) {
    if (m_package != nullptr) m_package->cursor = node;
    m_step = 3;
    ShowStep(3);
    return;
  }

  switch (rule.message) {
    case EntryMessage::String: ShowStringMessage(rule.stringId); break;
    case EntryMessage::LoaderVersion:
      ShowStringMessage(m_dfuMode == 1 ? 137 : 148);
      m_host.SetText(ctl::kHint, LoadString(100));
      m_host.Show(ctl::kHint, true);
      break;
    case EntryMessage::ProductMismatchNotice: ShowProductMismatchNotice(); break;
    case EntryMessage::VersionMismatchNotice: ShowVersionMismatchNotice(); break;
    case EntryMessage::Text: {
      const texts::Language language = texts::LanguageFromId(m_host.SystemLanguageId());
      ShowTextMessage(code == UPG_ERR_CATALOG_VERSION ? texts::CatalogVersionText(language)
                                                      : texts::FirmwareFormatText(language));
      break;
    }
    case EntryMessage::TerminalBusy: RefuseBusyTerminal(false); break;  // recorded above
    case EntryMessage::LockUnavailable:
      m_host.MessageBox(m_library.LockProblem(), m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
      break;
    case EntryMessage::NotRecorded: break;  // the window asked; the CLI says it in its result
    case EntryMessage::None: break;
  }
  if (rule.returnPage >= 0) {
    m_host.Enable(ctl::kNext, true);
    if (rule.hideNotice && m_host.IsVisible(ctl::kNoticeText)) m_host.Show(ctl::kNoticeText, false);
    m_installPhase = 255;
    m_step = rule.returnPage;
    ShowStep(rule.returnPage);
  }
  m_host.Enable(ctl::kCancel, true);
}

void ZOZIUpgradeDlg::ResetAfterFailedStart() {
  m_bootloaderUpdateNeeded = 0;
  m_host.SetText(ctl::kPageFrame, kInstallHeadingText);
  m_host.SetText(ctl::kNoticeText, kEntryFailedText);
  m_host.SetText(ctl::kHint, LoadString(100));
  m_host.Show(ctl::kHint, true);
  EndWait();
}
