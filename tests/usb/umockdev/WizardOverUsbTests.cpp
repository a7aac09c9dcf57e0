// The wizard end to end on the usb backend: the script host plays the user, the library
// talks through real libusb and udev to the emulated terminal. One package part is
// installed, the terminal leaves and returns twice, its versions are read back and the
// success notice is shown; a status the terminal's table does not know is explained; and
// the recovery of a terminal that a killed installation left in DFU mode, with
// zozi-upgrade itself.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "DfuUtilRunner.h"
#include "WizardOverUsb.h"

namespace {

TEST_F(WizardOverUsb, InstallsAPartReadsTheVersionBackAndCongratulates) {
  RunWizard(DescribedTerminal());
  ASSERT_EQ(dlg->m_resultShown, 1);
  EXPECT_EQ(dlg->m_installStatus, 0);

  EXPECT_TRUE(Said("Firmware upgrade successful"));
  EXPECT_EQ(host->GetText(ctl::kNoticeText),
            "Die Aktualisierung der Geräte-Konfiguration wurde erfolgreich abgeschlossen! \n\n Firmware "
            "Version: V 4.7.1 ");
  ASSERT_FALSE(calls.empty());
  const LibraryCall& last = calls.back();
  EXPECT_EQ(last.name, "GetwBCDDeviceFWVersion");
  EXPECT_EQ(last.out.value("fw", ""), "0x01040701");
  ASSERT_TRUE(dlg->m_package && dlg->m_package->entries && dlg->m_package->entries->entry);
  const std::vector<uint8_t>& part = dlg->m_package->entries->entry->data;
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Received(), std::vector<uint8_t>(part.begin(), part.end() - 16));  // without its suffix
    EXPECT_EQ(e.Reenumerations(), 2);
  });
}

TEST_F(WizardOverUsb, UnknownDeviceStatusIsExplainedWithItsNumber) {
  DfuDeviceConfig config = DescribedTerminal();
  config.errorAtBlock = 2;
  config.errorStatus = 218;
  RunWizard(config);
  ASSERT_EQ(dlg->m_resultShown, 1);  // the terminal is back and was read
  EXPECT_EQ(dlg->m_installStatus, kStatusUnknownTerminalError);
  EXPECT_TRUE(Said("The terminal reported an unknown error (status 218)."));
  EXPECT_FALSE(Said("Configurations-Update aborted"));  // not the not-started notice
  Bus().WithEngine([](DfuDeviceEngine& e) { EXPECT_EQ(e.Mode(), DeviceMode::kRuntime); });
}

}  // namespace

namespace {

// zozi-upgrade itself, as a technician starts it, against the emulated bus of this process.
class RecoveryStory : public WizardOverUsb {
 protected:
  void SetUp() override {
    WizardOverUsb::SetUp();
    if (IsSkipped()) return;
    if (std::string(ZOZI_UPGRADE_PATH).empty()) GTEST_SKIP() << "zozi-upgrade was not built";
    package = WritePackage();
    settings = WriteUsbSettings(dir);
    // Locks of its own: the stories run side by side on the same terminal ID, and a run of
    // one would rightly refuse the terminal of the other.
    locks = dir + "/locks";
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    ::setenv("ZOZI_UPGRADE_LOCK_DIR", locks.c_str(), 1);
  }
  std::vector<std::string> Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--cli", "--settings", settings});
    return args;
  }
  std::string Log(const std::string& name) const {
    const std::vector<uint8_t> bytes = ReadFile(dir + "/" + name);
    return std::string(bytes.begin(), bytes.end());
  }
  template <typename F>
  bool Engine(F f) {
    return Bus().WithEngine(f);
  }

  std::string package;
  std::string settings;
  std::string locks;
};

TEST_F(RecoveryStory, KilledDownloadIsListedInDfuModeResetAndInstalledAfterwards) {
  DfuDeviceConfig config = DescribedTerminal();
  config.pauseAtBlock = 3;  // the host sleeps 2 s there: it is stopped in the middle of that
  config.pauseMs = 2000;
  OpenWizard(config);
  ASSERT_EQ(host->ListRowCount(), 1);
  EXPECT_EQ(dlg->ResetMenuText(0), "");  // in run-time mode: nothing to offer

  // 1. The installation stops dead in the middle of the download, as if killed. A frozen run
  // still holds the terminal's lock; a killed one would have let it go with its process, so
  // this one keeps its lock in a folder of its own.
  const std::string killedLocks = dir + "/killed-locks";
  ASSERT_EQ(::mkdir(killedLocks.c_str(), 0700), 0);
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", killedLocks.c_str(), 1);
  const int pid = StartProgram(ZOZI_UPGRADE_PATH, Cli({"--device", config.serial, "--package", package}),
                               dir + "/killed.log", true);
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", locks.c_str(), 1);
  ASSERT_GT(pid, 0);
  auto pausing = [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 4; };
  for (int i = 0; i < 30000 && !Engine(pausing); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Engine(pausing)) << Log("killed.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into its sleep, between requests
  FreezeProgram(pid);
  struct Release {
    int pid;
    ~Release() { ReleaseProgram(pid, 30000); }  // it finds its terminal moved on and ends
  } release{pid};
  ASSERT_TRUE(
      Engine([](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kDfu && e.Received().empty(); }));

  // 2. The next start lists it as a terminal in DFU mode and offers the way back.
  dlg->FillDeviceList();
  ASSERT_EQ(host->ListRowCount(), 1);
  EXPECT_NE(host->ListCell(0, 1).find("DFU V 1.2.0"), std::string::npos) << host->ListCell(0, 1);
  EXPECT_EQ(dlg->ResetMenuText(0), "Return terminal 0071000123 to run-time mode");

  // 3. --reset-terminal returns it to run-time mode.
  EXPECT_EQ(RunProgram(ZOZI_UPGRADE_PATH, Cli({"--reset-terminal", config.serial}), dir + "/reset.log", true),
            0)
      << Log("reset.log");
  EXPECT_NE(Log("reset.log").find("Result: back in run-time mode"), std::string::npos) << Log("reset.log");
  dlg->FillDeviceList();
  ASSERT_EQ(host->ListRowCount(), 1);
  EXPECT_NE(host->ListCell(0, 1).find("RTM V 4.7.0"), std::string::npos) << host->ListCell(0, 1);
  EXPECT_EQ(dlg->ResetMenuText(0), "");

  // 4. The installation started again succeeds.
  EXPECT_EQ(RunProgram(ZOZI_UPGRADE_PATH, Cli({"--device", config.serial, "--package", package}),
                       dir + "/install.log", true),
            0)
      << Log("install.log");
  EXPECT_TRUE(
      Engine([](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kRuntime && !e.Received().empty(); }));
  uint32_t fw = 0, loader = 0, model = 0;
  ASSERT_EQ(Library().GetwBCDDeviceFWVersion("0071000123", 16, &fw, &loader, &model, nullptr, nullptr), 0u);
  EXPECT_EQ(fw, 0x01040701u);
}

}  // namespace

namespace {

// A terminal whose firmware does not start: its loader names the mode and tells its
// versions and device information, a reset brings the loader back, and installing the
// package from DFU mode repairs it.
TEST_F(RecoveryStory, FirmwareThatDoesNotStartIsRepairedFromDfuMode) {
  DfuDeviceConfig config = DescribedTerminal();
  config.startInDfuMode = true;
  config.firmwareStarts = false;
  config.dfuProduct = "VESK 710 M online";  // the versions come from the loader's vendor string
  OpenWizard(config);
  ASSERT_EQ(host->ListRowCount(), 1);
  EXPECT_EQ(host->ListCell(0, 1), "KVRAX VESK 710 M online DFU V 1.2.0 V.4.7.0");

  // The way back to run-time mode is refused with its reason.
  EXPECT_EQ(RunProgram(ZOZI_UPGRADE_PATH, Cli({"--reset-terminal", config.serial}), dir + "/reset.log", true),
            1)
      << Log("reset.log");
  EXPECT_NE(Log("reset.log")
                .find("Terminal 0071000123 stays in DFU mode: its firmware does not start.\n"
                      "Install an update package on it to return it to run-time mode."),
            std::string::npos)
      << Log("reset.log");
  ASSERT_TRUE(Engine([](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kDfu; }));

  // Installing from DFU mode: the device number of its loader's information fits the part.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunProgram(ZOZI_UPGRADE_PATH, Cli({"--device", config.serial, "--package", package}),
                       dir + "/install.log", true),
            0)
      << Log("install.log");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  RecordProperty("install_seconds", std::to_string(seconds));
  EXPECT_TRUE(Engine([](DfuDeviceEngine& e) {
    return e.Mode() == DeviceMode::kRuntime && !e.Received().empty() && e.Violations().badRequests == 0;
  }));
  uint32_t fw = 0, loader = 0, model = 0;
  ASSERT_EQ(Library().GetwBCDDeviceFWVersion("0071000123", 16, &fw, &loader, &model, nullptr, nullptr), 0u);
  EXPECT_EQ(fw, 0x01040701u);
  dlg->FillDeviceList();
  ASSERT_EQ(host->ListRowCount(), 1);
  EXPECT_EQ(host->ListCell(0, 1), "KVRAX VESK 710 M online RTM V 4.7.1 V.1.2.0");
}

}  // namespace
