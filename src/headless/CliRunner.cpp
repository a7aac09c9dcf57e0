#include "headless/CliRunner.h"

#include <strings.h>

#include "device/RecordingDeviceLibrary.h"
#include "headless/CliHost.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// Text of the notice line when the terminal could not be read back after an installation.
constexpr const char* kUnverifiedText = "Die Geräte-Konfigurationsdaten wurden geladen, aber der Computer";

int FindRow(const MemoryDialogHost& host, const std::string& id) {
  for (int row = 0; row < host.ListRowCount(); ++row)
    if (strcasecmp(host.ListCell(row, 2).c_str(), id.c_str()) == 0) return row;
  return -1;
}

}  // namespace

int RunCli(const CliOptions& options, DeviceLibrary& inner, const Clock& clock,
           const WizardSettings& settings, std::FILE* out) {
  CliHost host(clock, options.json, out);
  bool started = false;
  RecordingDeviceLibrary library(inner, [&](const LibraryCall& call) {
    if (call.name == "RAVDeviceFirmwareUpgrade" && call.result == 0) started = true;
    if (options.json && call.name != "GetUpgradeStatus")
      host.Emit(
          {{"event", "call"}, {"name", call.name}, {"args", call.args}, {"result", HexText(call.result)}});
  });
  ZOZIUpgradeDlg dlg(host, library, settings);
  host.Attach(&dlg, &library.Events());
  auto finish = [&](int code, const std::string& outcome) {
    if (host.EndResult() == 0) code == kCliSuccess ? dlg.OnOK() : dlg.OnCancel();
    if (options.json)
      host.Emit({{"event", "result"}, {"outcome", outcome}, {"exitCode", code}});
    else
      host.Say("Result: " + outcome);
    return code;
  };

  dlg.OnInitDialog();
  if (host.EndResult() != 0) return finish(kCliNotStarted, "cancelled");

  // A terminal may take a moment to show up on the bus.
  int row = FindRow(host, options.device);
  host.RunUntil(3000, [&] { return (row = FindRow(host, options.device)) >= 0; });
  if (row < 0) {
    host.Say("Terminal " + options.device + " is not attached. Attached terminals:");
    for (int r = 0; r < host.ListRowCount(); ++r)
      host.Say("  " + host.ListCell(r, 2) + "  " + host.ListCell(r, 1));
    return finish(kCliNotStarted, "terminal not found");
  }
  host.Say("Terminal: " + host.ListCell(row, 1) + " (" + host.ListCell(row, 2) + ")");
  host.SelectRow(row);
  dlg.OnDeviceListItemChanged(true);
  dlg.OnNext();

  // The package page: the file the user named, as if chosen with Search.
  host.ComboAdd(ctl::kPackageCombo, options.package);
  host.ComboSelect(ctl::kPackageCombo, host.ComboCount(ctl::kPackageCombo) - 1);
  dlg.OnPackageSelChange();
  dlg.OnNext();
  if (dlg.m_step == 1) return finish(kCliNotStarted, "package not accepted");

  // The backup page appears only when the terminal can upload its firmware.
  if (dlg.m_step == 2 && host.IsVisible(ctl::kBackupCheck)) {
    if (!options.backup.empty()) {
      host.SetChecked(ctl::kBackupCheck, true);
      dlg.OnBackupCheck();
      host.ComboAdd(ctl::kBackupCombo, options.backup);
      host.ComboSelect(ctl::kBackupCombo, host.ComboCount(ctl::kBackupCombo) - 1);
      dlg.OnBackupSelChange();
    }
    dlg.OnNext();
  } else if (!options.backup.empty()) {
    host.Say("This terminal cannot upload its firmware: no backup is made.");
  }

  // The checks and the start run within Next; a refused start has shown its message.
  if (!started) return finish(kCliNotStarted, "not started");

  // Follow the installation until Finish or Cancel is all that is left.
  auto ended = [&] {
    if (host.EndResult() != 0) return true;
    if (host.IsVisible(ctl::kFinish) && host.IsEnabled(ctl::kFinish)) return true;
    return host.IsVisible(ctl::kCancel) && host.IsEnabled(ctl::kCancel) && !host.HasTimers();
  };
  host.RunUntil(UINT64_MAX / 2, ended);
  if (host.IsVisible(ctl::kFinish) && host.IsEnabled(ctl::kFinish)) return finish(kCliSuccess, "success");
  if (host.GetText(ctl::kNoticeText).rfind(kUnverifiedText, 0) == 0)
    return finish(kCliUnverified, "not verifiable");
  return finish(kCliFailed, "failed");
}
