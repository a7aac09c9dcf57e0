// Terminals arriving and leaving: rebuild the list, hand the terminal's notifications to
// the library during a transfer, and complete the entry when the terminal is back.
#include <vector>

#include "base/Versions.h"
#include "device/DeviceChangeRules.h"
#include "device/DeviceLibrary.h"
#include "device/DeviceNotification.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/TerminalIdentity.h"
#include "install/EntryResults.h"
#include "install/EntryVerification.h"
#include "install/InstallVersionTexts.h"
#include "install/ReadBackStore.h"
#include "install/RunLog.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

// Routes each device-interface notification by m_installPhase. In phase 0 it only hands the
// library those that concern the terminal; in phase 3 it waits until the download is complete; in
// other phases it refills the list every time. A returned terminal then has its versions read back
// and compared, and the entry is closed. The list must be refilled before that read, because the
// terminal is looked up in its rows.
int ZOZIUpgradeDlg::OnDeviceChange(uint32_t eventType, const uint8_t* record, size_t recordLength) {
  const std::optional<InterfaceRecordView> view = ReadInterfaceRecord(record, recordLength);
  if (!view || view->deviceType != kDbtDevtypDeviceInterface) return 1;
  runlog::Line(std::string(eventType == kDbtDeviceArrival ? "bus: arrival of "
                           : eventType == kDbtDeviceRemoveComplete
                               ? "bus: removal of "
                               : "bus: event " + HexText(eventType, 4) + " of ") +
               EscapedBytes(reinterpret_cast<const uint8_t*>(view->name.data()), view->name.size()));
  m_selectedRow = 0;

  if (m_installPhase == 0) {
    if (view->size <= view->name.size()) return 1;
    SetDeviceId(m_deviceId, LowerCopy(DeviceIdText(m_deviceId)));
    if (ConcernsMakerTerminal(view->name, m_settings.makerUsbVendorId, DeviceIdText(m_deviceId)))
      m_library.ConfigurationChange(eventType, record, recordLength);
    return 1;
  }
  // The event type is not tested in this phase, so a removal gets through too; the row lookup in
  // ReadReturnedTerminal then ends it if the terminal is not listed.
  if (m_installPhase == 3) {
    if (m_downloadComplete != 1) return 1;
    FillDeviceList();
  } else {
    FillDeviceList();
    // A terminal that returns after the re-checks gave up is still read and shown.
    if (m_downloadComplete != 1 || m_resultShown != 0 || eventType != kDbtDeviceArrival) return 1;
  }
  ReadReturnedTerminal();
  return 1;
}

void ZOZIUpgradeDlg::ReadReturnedTerminal() {
  // Phase 0 left the id in lower case; the lookup and the library call below use upper case.
  SetDeviceId(m_deviceId, UpperCopy(DeviceIdText(m_deviceId)));
  std::vector<std::string> ids;
  for (int row = 0; row < m_host.ListRowCount(); ++row) ids.push_back(m_host.ListCell(row, 2));
  if (FindRowWithDeviceId(ids, DeviceIdText(m_deviceId)) < 0) return;

  uint32_t fw = 0, loader = 0;
  const uint32_t code = m_library.GetwBCDDeviceFWVersion(m_deviceId.data(), kDeviceIdLength, &fw, &loader,
                                                         &m_deviceModel, &m_deviceWord, m_deviceInfo.data());
  // Unreadable: the re-check timer stays in charge.
  if (code != 0 || (fw == kLibraryNoVersion && loader == kLibraryNoVersion)) return;

  ReadBackVersions v;
  v.loaderOnly = m_loaderOnly == 1;
  // A failed install status stays a failure: the version comparison below can set this to 1 but
  // never clears it.
  int failed = m_installStatus != 0 ? 1 : 0;
  StoreReadBackVersions(*this, fw, loader);
  if (m_threePart == 1) {
    v.threePart = true;
    v.fw3 = m_fwVersion3After;
    v.loader3 = m_loaderVersion3After;
  } else {
    // Both words must be BCD to be compared. With a word such as 0x01A0, whose digit A is above 9,
    // the method returns and the entry stays open.
    if (!IsBcdWord(m_expectedFwVersion) || !IsBcdWord(m_fwVersionAfter)) return;
    ReturnedBcdVersions r;
    r.expectedFw = m_expectedFwVersion;
    r.fwAfter = m_fwVersionAfter;
    r.fileFw = m_fileFwVersion;
    r.fwBefore = m_fwVersion;
    r.loaderAfter = m_loaderVersionAfter;
    r.expectedLoader = m_expectedLoaderVersion;
    if (ReturnedBcdFailed(r)) failed = 1;
    v.fw = m_fwVersionAfter;
    v.loader = m_loaderVersionAfter;
  }

  // Success and failure differ only in the opening text; the versions read back are appended to
  // either.
  std::string text = m_completionText;
  if (failed != 0) {
    m_host.SetText(ctl::kHint, LoadString(192));
    text = kEntryFailedText;
  }
  text += ReadBackVersionText(v);
  m_host.SetText(ctl::kNoticeText, text);
  if (m_threePart == 1)
    ShowReadBackRow6(text);
  else
    m_host.SetText(ctl::kRowVersionAfter,
                   BcdReturnRowText(m_fwVersionAfter, m_loaderVersionAfter, v.loaderOnly));
  CloseEntry(failed);
}
