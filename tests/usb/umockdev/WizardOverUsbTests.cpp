// The wizard end to end on the usb backend: the script host plays the user, the library
// talks through real libusb and udev to the emulated terminal. One package part is
// installed, the terminal leaves and returns twice, its versions are read back and the
// success notice is shown.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "TestFiles.h"
#include "UmockdevFixture.h"
#include "device/RecordingDeviceLibrary.h"
#include "headless/ScenarioPackages.h"
#include "headless/ScriptHost.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// A terminal that states its versions (three-part) and its device number.
DfuDeviceConfig DescribedTerminal() {
  DfuDeviceConfig c;
  c.serial = "0071000123";
  c.product = "VESK 710 M online RTM V 4.7.0 V.1.2.0";
  c.dfuProduct = "VESK 710 M online DFU V 1.2.0 V.4.7.0";
  c.attributes = dfu::kAttrCanDnload | dfu::kAttrManifestationTolerant | dfu::kAttrWillDetach;
  c.firmware3 = "4.7.0";
  c.loader3 = "1.2.0";
  c.deviceInfo = std::string("FVESK710MKVRAX000") + '\xD7' + std::string(50, '0') + "12345";
  c.productAfterManifest = "VESK 710 M online RTM V 4.7.1 V.1.2.0";
  c.firmware3AfterManifest = "4.7.1";
  return c;
}

const char* kPackage = R"({
  "firmwareVersions": ["4.7.0"], "bootloaderVersions": ["1.2.0"],
  "parts": [{"name": "cross.bin", "type": "Firmware", "firmware": "4.7.1", "loader": "1.2.0",
             "deviceNumber": 12345, "descriptor": "Cross cert list V1.2.3 pu", "payloadSize": 40000,
             "suffix": {"idVendor": "0x2ab7", "idProduct": "0x0710"}}]
})";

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

TEST_F(UmockdevTest, WizardInstallsAPartReadsTheVersionBackAndCongratulates) {
  std::string error;
  ASSERT_TRUE(UseScenarioKeys(&error)) << error;
  std::string bytes;
  ASSERT_TRUE(BuildScenarioPackage(nlohmann::json::parse(kPackage), "cross-update.ppu", &bytes, &error))
      << error;
  const std::string dir = TempDir();
  WriteFile(dir + "/cross-update.ppu", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  CurrentDirectory cwd(dir);
  ASSERT_TRUE(cwd.Ok());

  const DfuDeviceConfig config = DescribedTerminal();
  Start(config);
  VirtualClock clock;
  Transcript transcript;
  ScriptHost host(clock, transcript, 0x0409);
  std::vector<LibraryCall> calls;
  RecordingDeviceLibrary library(Library(), [&](const LibraryCall& call) {
    if (call.name != "GetUpgradeStatus") calls.push_back(call);
  });
  ZOZIUpgradeDlg dlg(host, library, WizardSettings{});
  host.Attach(&dlg, &library.Events());

  dlg.OnInitDialog();  // the start notices are answered OK
  ASSERT_EQ(host.ListRowCount(), 1);
  host.SelectRow(0);
  dlg.OnDeviceListItemChanged(true);
  dlg.OnNext();
  host.ComboSelect(ctl::kPackageCombo, 0);
  dlg.OnPackageSelChange();
  dlg.OnNext();  // no upload: straight into the installation

  // Virtual time runs the wizard's timers; the terminal works in real time meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (dlg.m_resultShown != 1 && std::chrono::steady_clock::now() < deadline) {
    host.Advance(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(dlg.m_resultShown, 1);
  EXPECT_EQ(dlg.m_installStatus, 0);

  bool congratulated = false;
  for (const std::string& line : transcript.Lines())
    congratulated = congratulated || line.find("Firmware upgrade successful") != std::string::npos;
  EXPECT_TRUE(congratulated);
  EXPECT_EQ(host.GetText(ctl::kNoticeText),
            "Die Aktualisierung der Geräte-Konfiguration wurde erfolgreich abgeschlossen! \n\n Firmware "
            "Version: V 4.7.1 ");
  ASSERT_FALSE(calls.empty());
  const LibraryCall& last = calls.back();
  EXPECT_EQ(last.name, "GetwBCDDeviceFWVersion");
  EXPECT_EQ(last.out.value("fw", ""), "0x01040701");
  ASSERT_TRUE(dlg.m_package && dlg.m_package->entries && dlg.m_package->entries->entry);
  const std::vector<uint8_t>& part = dlg.m_package->entries->entry->data;
  Bus().WithEngine([&](DfuDeviceEngine& e) {
    EXPECT_EQ(e.Received(), std::vector<uint8_t>(part.begin(), part.end() - 16));  // without its suffix
    EXPECT_EQ(e.Reenumerations(), 2);
  });
}

}  // namespace
