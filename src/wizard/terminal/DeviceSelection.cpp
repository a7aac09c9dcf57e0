// Selecting a terminal in the list: identification and rows 1 to 3 of the information panel.
#include "base/Versions.h"
#include "device/DeviceInfo.h"
#include "device/DeviceLibrary.h"
#include "device/TerminalAbilities.h"
#include "device/TerminalIdentity.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// The refused string: the terminal's firmware version could not be determined.
constexpr int kStringNoFirmwareVersion = 159;

void ClearSelection(ZOZIUpgradeDlg& dlg) {
  DialogHost& host = dlg.Host();
  host.SetText(ctl::kRowVersionBefore, "");
  host.SetText(ctl::kRowProduct, "");
  host.SetText(ctl::kRowDeviceId, "");
  dlg.m_selectedRow = 0;
  dlg.m_deviceId.fill('\0');
  host.Enable(ctl::kNext, false);
  host.Show(ctl::kHint, false);
  dlg.m_dfuMode = 0;
}

// A terminal that states its versions in its product information: no library call.
bool IdentifyDescribed(ZOZIUpgradeDlg& dlg) {
  dlg.m_threePart = 1;
  dlg.m_fwVersion3 = dlg.m_loaderVersion3 = 0;
  dlg.m_fwVersionText.clear();
  dlg.m_loaderVersionText.clear();

  DescribedIdentity identity{dlg.m_secondVendor, dlg.m_deviceModel, dlg.m_dfuMode, 0, 0};
  const bool identified = IdentifyDescribedTerminal(dlg.m_productInfo, identity);
  dlg.m_secondVendor = identity.secondVendor;
  dlg.m_deviceModel = identity.deviceModel;
  dlg.m_dfuMode = identity.dfuMode;
  dlg.m_fwVersion3 = identity.fwVersion3;
  dlg.m_loaderVersion3 = identity.loaderVersion3;
  if (!identified) return false;

  dlg.m_fwVersionText = FormatVersion3(dlg.m_fwVersion3);
  dlg.m_loaderVersionText = FormatVersion3(dlg.m_loaderVersion3);
  dlg.Host().SetText(ctl::kRowVersionBefore,
                     FormatDescribedVersionsDisplay(dlg.m_fwVersion3, dlg.m_loaderVersion3));
  return true;
}

}  // namespace

int ZOZIUpgradeDlg::OnDeviceListItemChanged(bool newStateSelected) {
  if (m_step != 0 && m_step != 4) return 0;

  const int row = m_host.ListSelectedRow();
  if (row < 0) {
    ClearSelection(*this);
    return 0;
  }
  if (!newStateSelected) return 0;

  m_selectedRow = row + 1;
  SetDeviceId(m_deviceId, m_host.ListCell(row, 2));
  m_productInfo = m_host.ListCell(row, 1);
  m_host.SetText(ctl::kRowProduct, m_productInfo);
  m_host.SetText(ctl::kRowDeviceId, DeviceIdText(m_deviceId));
  m_host.Enable(ctl::kNext, true);
  m_host.Show(ctl::kHint, true);

  bool identified = false;
  if (IsDescribedTerminal(m_productInfo)) {
    identified = IdentifyDescribed(*this);
  } else {
    // A queried terminal: versions, model and device information come from the library.
    m_dfuMode = 0;
    m_threePart = 0;
    uint32_t fw = 0;
    uint32_t loader = 0;
    BeginWait();
    const uint32_t result = m_library.GetwBCDDeviceFWVersion(
        m_deviceId.data(), kDeviceIdLength, &fw, &loader, &m_deviceModel, &m_deviceWord, m_deviceInfo.data());
    EndWait();
    m_fwVersion = static_cast<uint16_t>(fw & 0xFFFF);
    m_loaderVersion = static_cast<uint16_t>(loader & 0xFFFF);
    m_secondVendor = IsSecondVendorDevice(m_deviceInfo) ? 1 : 0;
    if (result == 0) {
      // The row shows the words as read; an unreadable loader then counts as none.
      ShowVersionBefore();
      identified = IsBcdWord(m_fwVersion);
      if (identified && !IsBcdWord(m_loaderVersion)) m_loaderVersion = 0;
    }
  }
  // The selection stays: the installation start reads the terminal again. A terminal the
  // system does not let the user open is unreadable for that reason, which is what to say.
  if (!identified) {
    const std::string note = TerminalAccessNote(m_library, DeviceIdText(m_deviceId), WindowLanguage());
    if (note.empty())
      ShowStringMessage(kStringNoFirmwareVersion);
    else
      m_host.MessageBox(note, m_host.AppTitle(), MsgButtons::Ok, MsgIcon::Error);
  }
  return 0;
}
