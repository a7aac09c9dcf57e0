#pragma once
// The wizard on the usb backend, driven like a user: the script host plays the user, the
// library talks through real libusb and udev to the emulated terminal of this process.
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramOverUsb.h"
#include "TestFiles.h"
#include "UmockdevFixture.h"
#include "device/RecordingDeviceLibrary.h"
#include "scenario/ScenarioPackages.h"
#include "scenario/ScriptHost.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

// Runs in a folder of its own: the wizard lists the packages of the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) {
    char buf[4096];
    m_previous = getcwd(buf, sizeof buf) ? buf : "/";
    m_ok = chdir(dir.c_str()) == 0;
  }
  ~CurrentDirectory() { (void)chdir(m_previous.c_str()); }
  bool Ok() const { return m_ok; }

 private:
  std::string m_previous;
  bool m_ok = false;
};

// Terminal, package, Next, then the installation until its result is shown.
class WizardOverUsb : public UmockdevTest {
 protected:
  // The package (the described terminal's unless given) in a folder of its own; its path.
  std::string WritePackage(const nlohmann::json& package = nlohmann::json::parse(kDescribedTerminalPackage)) {
    dir = TempDir();
    return WritePackageFile(dir, package, "cross-update.ppu");
  }
  // The terminal on the bus and the wizard started in front of it.
  void OpenWizard(const DfuDeviceConfig& config) {
    Start(config);
    Bus().offBusMs = offBusMs;
    host = std::make_unique<ScriptHost>(clock, transcript, 0x0409);
    library = std::make_unique<RecordingDeviceLibrary>(Library(), [&](const LibraryCall& call) {
      if (call.name != "GetUpgradeStatus") calls.push_back(call);
    });
    dlg = std::make_unique<ZOZIUpgradeDlg>(*host, *library, WizardSettings{});
    host->Attach(dlg.get(), &library->Events());
    dlg->OnInitDialog();  // the start notices are answered OK
  }
  // The terminal chosen, the package chosen, Next: the installation begins (a terminal that
  // cannot upload its firmware has no backup page).
  void BeginInstallation(const DfuDeviceConfig& config,
                         const nlohmann::json& package = nlohmann::json::parse(kDescribedTerminalPackage)) {
    WritePackage(package);
    CurrentDirectory cwd(dir);
    ASSERT_TRUE(cwd.Ok());
    OpenWizard(config);
    ASSERT_EQ(host->ListRowCount(), 1);
    host->SelectRow(0);
    dlg->OnDeviceListItemChanged(true);
    dlg->OnNext();
    host->ComboSelect(ctl::kPackageCombo, 0);
    dlg->OnPackageSelChange();
    dlg->OnNext();
  }
  // Virtual time runs the wizard's timers, the terminal works in real time meanwhile: until
  // `done` holds, at most `ms` of real time.
  void RunUntil(const std::function<bool()>& done, int ms = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      host->Advance(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void RunWizard(const DfuDeviceConfig& config) {
    BeginInstallation(config);
    RunUntil([&] { return dlg->m_resultShown == 1; });
  }
  void TearDown() override {
    dlg.reset();
    library.reset();
    host.reset();
    UmockdevTest::TearDown();
  }
  bool Said(const std::string& text) const {
    for (const std::string& line : transcript.Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::string dir;
  uint32_t offBusMs = 20;  // how long the terminal is away when it re-enumerates
  VirtualClock clock;
  Transcript transcript;
  std::unique_ptr<ScriptHost> host;
  std::vector<LibraryCall> calls;
  std::unique_ptr<RecordingDeviceLibrary> library;
  std::unique_ptr<ZOZIUpgradeDlg> dlg;
};
