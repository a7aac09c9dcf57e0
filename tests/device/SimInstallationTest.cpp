// The simulated installation: its course in clock time, the backup file, failures on the
// way and scripted answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "base/PpuTypes.h"
#include "device/DeviceNotification.h"
#include "device/sim/SimDeviceLibrary.h"
#include "package/PartBuilder.h"
#include "scenario/VirtualClock.h"

using namespace sim_test;

namespace {

// Builds a complete download file in memory, so the library can check its vendor and checksum as
// it would a real part. Versions are given as three bytes, 0x040701 for 4.7.1, and are read back
// from the terminal with a leading 01. A loader version of 0 leaves the terminal's loader version
// as it was.
PpuEntry Part(const std::string& type, uint32_t fw3, uint32_t loader3, uint16_t vendor = 0x2AB7) {
  PartSpec spec;
  spec.kind = 1;
  spec.fwVersion = fw3;
  spec.loaderVersion = loader3;
  spec.descriptor = "Cross cert list V1.2.3 pu";
  spec.payload = GeneratePayload(1000, 7);
  spec.idVendor = vendor;
  PpuEntry entry;
  std::string error;
  // A function that returns a value cannot use ASSERT_TRUE, which returns nothing, so a failed
  // build is recorded here and the test goes on.
  EXPECT_TRUE(BuildDownloadFile(spec, &entry.data, &error)) << error;
  entry.info = std::make_unique<PpuFileInfo>();
  entry.info->type = type;
  return entry;
}

// The PIN steps last 100 and 400 ms, which sets when the later phases begin, and firmwareSize sets
// the length of a backup taken before any part is installed. Tests that expect exact times depend
// on these numbers.
const json kDemo = json::parse(R"({"terminals": [
  {"id": "0071000123", "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0", "fw": "4.7.0",
   "loader": "1.2.0", "firmwareSize": 5000,
   "pin": [{"status": 128, "ms": 100}, {"status": 0, "ms": 400}]}]})");

// One answer of GetUpgradeStatus: ended is its return value, 1 once the installation is over, and
// status then tells success (0) from failure.
struct Poll {
  uint32_t ended, bytes, percent, phase;
  int32_t status;
};

// The time is absolute, not a step. The course follows the clock, so one poll far ahead carries an
// installation through all its remaining phases. With a script counted in polls, each call here
// also uses one up.
Poll PollAt(SimDeviceLibrary& library, VirtualClock& clock, uint64_t t) {
  clock.Set(t);
  Poll p{};
  p.ended = library.GetUpgradeStatus(&p.bytes, &p.percent, &p.phase, &p.status);
  return p;
}

std::vector<std::string> Notifications(SimDeviceLibrary& library) {
  std::vector<std::string> out;
  for (const DeviceEvent& e : library.Events().TakeDueEvents()) {
    const auto view = ReadInterfaceRecord(e.record.data(), e.record.size());
    out.push_back(std::string(e.type == kDbtDeviceArrival ? "+" : "-") + view->name.substr(17, 8));
  }
  return out;
}

// Gives firmware and loader as hex, or "error" when the call fails. Every call is a real read and
// takes the next scripted answer if there is one, so the number and order of calls matter in
// scripted tests.
std::string Versions(SimDeviceLibrary& library, const char* id, uint32_t* result = nullptr) {
  uint32_t fw = 0, loader = 0, model = 0;
  uint16_t word = 0;
  std::array<uint8_t, 130> info{};
  const uint32_t r = library.GetwBCDDeviceFWVersion(id, 16, &fw, &loader, &model, &word, info.data());
  if (result) *result = r;
  char text[40];
  std::snprintf(text, sizeof text, "%08X/%08X", fw, loader);
  return r == 0 ? text : "error";
}

}  // namespace

TEST(SimInstallation, DefaultCourseLeavesTheBusAndReturnsWithThePartsVersions) {
  VirtualClock clock;
  auto library = Make(kDemo, clock);
  const PpuEntry part = Part("Firmware", 0x040701, 0x010300);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, nullptr), 0u);

  EXPECT_EQ(PollAt(*library, clock, 100).phase, kPhaseInit);
  clock.Set(550);
  // Entering DFU mode shows as a removal and an arrival, because the terminal comes back under
  // another product id, 0711 in place of 0710.
  EXPECT_EQ(Notifications(*library), (std::vector<std::string>{"-pid_0710", "+pid_0711"}));
  EXPECT_EQ(Versions(*library, "0071000123"), "FFFFFFFF/FFFFFFFF");  // the loader cannot tell
  const Poll pin = PollAt(*library, clock, 650);
  EXPECT_EQ(pin.phase, kPhasePin);
  EXPECT_EQ(pin.status, 128);
  EXPECT_EQ(PollAt(*library, clock, 800).status, 0);
  // The expected values fit a download from 1100 to 3100 ms: 2100 is half of it, and 3099 is 99.95
  // percent, reported as 99 because the percentage is rounded down.
  const Poll download = PollAt(*library, clock, 2100);
  EXPECT_EQ(download.phase, kPhaseDownload);
  EXPECT_EQ(download.percent, 50u);
  EXPECT_EQ(PollAt(*library, clock, 3099).percent, 99u);
  // Reaching 100 percent is not the end: the phase stays at download and ended stays 0 until the
  // terminal has restarted and finished the manifest phase.
  const Poll held = PollAt(*library, clock, 3200);
  EXPECT_EQ(held.percent, 100u);
  EXPECT_EQ(held.phase, kPhaseDownload);
  EXPECT_EQ(held.ended, 0u);

  // Restarting: off the bus, still 100 % in the download phase.
  clock.Set(4700);
  EXPECT_EQ(Notifications(*library), std::vector<std::string>{"-pid_0711"});
  // Off the bus the version call itself fails, whereas in DFU mode it succeeded with all ones.
  EXPECT_EQ(Versions(*library, "0071000123"), "error");
  EXPECT_EQ(PollAt(*library, clock, 4700).phase, kPhaseDownload);
  clock.Set(6100);
  EXPECT_EQ(Notifications(*library), std::vector<std::string>{"+pid_0710"});
  const Poll manifest = PollAt(*library, clock, 6200);
  EXPECT_EQ(manifest.phase, kPhaseManifest);
  EXPECT_EQ(manifest.ended, 0u);
  EXPECT_EQ(PollAt(*library, clock, 6400).ended, 1u);
  EXPECT_EQ(Versions(*library, "0071000123"), "01040701/01010300");
  // The description is rewritten with the new versions, 4.7.1 and 1.3.0, while the rest of its
  // text stays.
  EXPECT_EQ(List(*library).descriptions,
            std::vector<std::string>{"VESK 710 M online KVRAX RTM V 4.7.1 V.1.3.0"});
}

// The part's type decides what changes. Both files carry firmware 4.7.1 and loader 1.3.0, but a
// pretreatment part alters neither version and a bootloader part just the loader's.
TEST(SimInstallation, PretreatmentChangesNothingAndBootloaderOnlyTheLoader) {
  VirtualClock clock;
  auto library = Make(kDemo, clock);
  const PpuEntry pretreatment = Part("Pretreatment", 0x040701, 0x010300);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &pretreatment, nullptr), 0u);
  PollAt(*library, clock, 10000);
  EXPECT_EQ(Versions(*library, "0071000123"), "01040700/01010200");
  const PpuEntry bootloader = Part("Bootloader", 0x040701, 0x010300);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &bootloader, nullptr), 0u);
  PollAt(*library, clock, 20000);
  EXPECT_EQ(Versions(*library, "0071000123"), "01040700/01010300");
}

TEST(SimInstallation, RefusesPartsTheTerminalCannotTake) {
  VirtualClock clock;
  // These are the DFU attribute bits, 1 for download and 2 for upload: T can take a part but not
  // give a backup, and N can do neither.
  auto library = Make(json::parse(R"({"terminals": [{"id": "T", "fw": "4.7.0", "dfuAttributes": 1},
                                                     {"id": "N", "fw": "4.7.0", "dfuAttributes": 0}]})"),
                      clock);
  PpuEntry part = Part("Firmware", 0x040701, 0);
  const PpuEntry foreign = Part("Firmware", 0x040701, 0, 0x1234);
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &foreign, nullptr), UPG_ERR_VENDOR_ID);
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, "/tmp/x.bak"), UPG_ERR_NO_UPLOAD);
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("N", 16, &part, nullptr), UPG_ERR_NO_DOWNLOAD);
  // Starting on an unknown id reports a removed device, while a version query for one answers
  // UPG_ERR_NO_DEVICE.
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("gone", 16, &part, nullptr), UPG_ERR_DEVICE_REMOVED);
  // One flipped bit breaks the checksum. This has to come after the checks above, which need the
  // part intact.
  part.data[600] ^= 1;
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr), UPG_ERR_FILE_CRC);
  // Ten bytes are fewer than the 16-byte DFU suffix, so the length must be checked before the
  // suffix is read.
  part.data.resize(10);
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr), UPG_ERR_FILE_CRC);
}

TEST(SimInstallation, UploadWritesTheBackupUnderATemporaryNameAndRenamesIt) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "sim-backup";
  // A run that stopped at a failed ASSERT skips the cleanup at the end, so the folder is cleared
  // first; a leftover file would upset the counts below.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "terminal.bak").string();
  VirtualClock clock;
  auto library = Make(kDemo, clock);
  const PpuEntry part = Part("Firmware", 0x040701, 0);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, path.c_str()), 0u);
  // The backup is read between the PIN and the download; 1150 falls inside that stretch, so some
  // but not all of the 5000 bytes have arrived.
  const Poll upload = PollAt(*library, clock, 1150);
  EXPECT_EQ(upload.phase, kPhaseUpload);
  EXPECT_GT(upload.bytes, 0u);
  EXPECT_LT(upload.bytes, 5000u);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
            1);  // the temporary file

  const Poll download = PollAt(*library, clock, 1200);
  EXPECT_EQ(download.phase, kPhaseDownload);
  // The byte count still shows the upload's total at the moment the download phase begins.
  EXPECT_EQ(download.bytes, 5000u);
  EXPECT_EQ(fs::file_size(path), 5000u);
  // Still one file: the temporary one was renamed, not copied.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // No folder to write into: the start fails with a host error.
  EXPECT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, (folder / "no/such.bak").c_str()),
            UPG_ERR_HOST);
  fs::remove_all(folder);
}

// Four backups are compared. Without an installed part a terminal has an image of its own,
// firmwareSize bytes long; after a part its image is that part's data without the suffix. A backup
// is read before the new part goes in, so each shows the state left by the previous installation.
TEST(SimInstallation, BackupHoldsTheImageOfTheTerminalAsItIsThen) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "sim-image";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const PpuEntry part = Part("Firmware", 0x040701, 0);
  const std::vector<uint8_t> installed(part.data.begin(), part.data.end() - 16);  // without the DFU suffix
  VirtualClock clock;
  // Terminal one is backed up before anything was installed, terminal two only after a part.
  auto library = Make(json::parse(R"({"terminals": [
      {"id": "0071000123", "fw": "4.7.0", "loader": "1.2.0", "firmwareSize": 5000},
      {"id": "0071000124", "fw": "4.7.0", "loader": "1.2.0", "firmwareSize": 5000}]})"),
                      clock);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, (folder / "one.bak").c_str()), 0u);
  // Each installation gets 10000 ms, more than its whole course, so the next start meets an idle
  // terminal.
  PollAt(*library, clock, 10000);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000124", 16, &part, nullptr), 0u);
  PollAt(*library, clock, 20000);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000124", 16, &part, (folder / "two.bak").c_str()), 0u);
  PollAt(*library, clock, 30000);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, (folder / "three.bak").c_str()), 0u);
  PollAt(*library, clock, 40000);

  const std::vector<uint8_t> original = read(folder / "one.bak");
  EXPECT_EQ(original.size(), 5000u);
  EXPECT_NE(original, installed);
  EXPECT_EQ(read(folder / "two.bak"), installed);  // never the image it had before the part
  EXPECT_EQ(read(folder / "three.bak"), installed);
  // The same terminal has the same image in every run.
  VirtualClock again;
  // kDemo adds a description and PIN steps to the same id, versions and size, so the generated
  // image must not depend on those two or on the library object.
  auto other = Make(kDemo, again);
  ASSERT_EQ(other->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, (folder / "four.bak").c_str()), 0u);
  PollAt(*other, again, 10000);
  EXPECT_EQ(read(folder / "four.bak"), original);
  fs::remove_all(folder);
}

TEST(SimInstallation, AbandonedUploadLeavesNoFileBehind) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "sim-abandoned";
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    // Locals are destroyed in reverse order, so the library goes before the clock it was made
    // with. Its destruction in mid-upload has to remove the temporary file.
    VirtualClock clock;
    auto library = Make(kDemo, clock);
    const PpuEntry part = Part("Firmware", 0x040701, 0);
    ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, (folder / "b.bak").c_str()), 0u);
    PollAt(*library, clock, 1150);
  }
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(SimInstallation, FailuresOnTheWayEndTheInstallation) {
  VirtualClock clock;
  // A PIN timeout: the installation ends with it and the terminal restarts unchanged.
  auto library = Make(json::parse(R"({"terminals": [{"id": "T", "fw": "4.7.0", "loader": "1.2.0",
      "pin": [{"status": 129, "ms": 200}, {"status": -67}]}],
      "events": [{"atMs": 20500, "action": "unplug", "terminal": "T"}]})"),
                      clock);
  const PpuEntry part = Part("Firmware", 0x040701, 0);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr), 0u);
  // The PIN phase starts at about 600 ms and status 129 lasts 200, so by 900 the negative status
  // has come up and ended the installation.
  const Poll timeout = PollAt(*library, clock, 900);
  EXPECT_EQ(timeout.ended, 1u);
  EXPECT_EQ(timeout.status, -67);
  EXPECT_EQ(library->LastFailureCause(), FailureCause::kNone);  // the status says it all
  clock.Set(5000);
  // The restart's bus events are taken here, so they do not mix with those of the second
  // installation.
  library->Events().TakeDueEvents();
  EXPECT_EQ(Versions(*library, "T"), "01040700/01010200");

  // Unplugged during the download: the host's transfers time out.
  clock.Set(20000);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr), 0u);
  library->Events().TakeDueEvents();
  // The unplug at 20500 comes 500 ms into this installation, when the terminal has left as 0710
  // and is not yet back as 0711. That is why a single removal is expected below and no arrival
  // stays pending.
  const Poll lost = PollAt(*library, clock, 20600);
  EXPECT_EQ(lost.ended, 1u);
  EXPECT_EQ(lost.status, -71);
  // The status alone does not tell why the transfers failed, so the cause is reported separately.
  EXPECT_EQ(library->LastFailureCause(), FailureCause::kTerminalLeftBus);
  EXPECT_TRUE(List(*library).ids.empty());
  // Pulled while it re-enumerated: it left once and does not come back by itself.
  EXPECT_EQ(Notifications(*library), std::vector<std::string>{"-pid_0710"});
  EXPECT_FALSE(library->Events().NextDueMs());
}

// A script entry lasts for a number of polls or for a time, and the last one stays. The time
// counts from the poll that first shows the entry: the third poll, at 5 ms, starts the 100 ms, so
// 104 still gives 20 percent and 105 the next entry.
TEST(SimInstallation, ScriptedStatusesPerPollAndPerTime) {
  VirtualClock clock;
  auto library = Make(json::parse(R"({"terminals": [{"id": "T", "fw": "4.7.0", "loader": "1.2.0",
      "statusScript": [{"phase": 1, "percent": 10, "polls": 2}, {"phase": 1, "percent": 20, "ms": 100},
                       {"phase": 3, "percent": 100}],
      "readBack": [{"unreadable": true}]}]})"),
                      clock);
  const PpuEntry part = Part("Firmware", 0x040701, 0);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr), 0u);
  EXPECT_EQ(PollAt(*library, clock, 0).percent, 10u);
  EXPECT_EQ(PollAt(*library, clock, 0).percent, 10u);
  EXPECT_EQ(PollAt(*library, clock, 5).percent, 20u);
  EXPECT_EQ(PollAt(*library, clock, 104).percent, 20u);
  EXPECT_EQ(Versions(*library, "T"), "01040700/01010200");  // readBack waits for the end
  const Poll end = PollAt(*library, clock, 105);
  EXPECT_EQ(end.phase, kPhaseManifest);
  EXPECT_EQ(end.ended, 0u);
  // The script's last entry releases readBack although ended is still 0. The first read uses up
  // its one unreadable answer, and the second shows the new firmware with the old loader, since
  // the part names no loader version.
  EXPECT_EQ(Versions(*library, "T"), "FFFFFFFF/FFFFFFFF");
  EXPECT_EQ(Versions(*library, "T"), "01040701/01010200");  // the part's versions
}

// Installations take the scripts in order: the first fails with -75, the empty one means the
// default course, and the last serves the third and every later start.
TEST(SimInstallation, EachInstallationTakesItsOwnScript) {
  VirtualClock clock;
  auto library = Make(json::parse(R"({"terminals": [{"id": "T", "fw": "4.7.0", "loader": "1.2.0",
      "statusScripts": [[{"phase": 1, "percent": 40, "status": -75}], [], [{"phase": 4, "status": -91}]]}]})"),
                      clock);
  const PpuEntry part = Part("Pretreatment", 0x040701, 0);
  auto start = [&] { return library->RAVDeviceFirmwareUpgrade("T", 16, &part, nullptr); };
  ASSERT_EQ(start(), 0u);
  EXPECT_EQ(PollAt(*library, clock, 10).status, -75);
  ASSERT_EQ(start(), 0u);
  EXPECT_EQ(PollAt(*library, clock, 20).phase, kPhaseInit);  // the default course
  for (int i = 0; i < 2; ++i) {
    // A new start is accepted although the second installation is only 10 ms into its default
    // course.
    ASSERT_EQ(start(), 0u);
    EXPECT_EQ(PollAt(*library, clock, 30).status, -91);  // the last script from then on
  }
}

// The host stops an installation: granted while the flash is untouched (the terminal then
// comes back running the firmware it had, and no backup file stays), refused once the
// download has begun (that part runs to its end).
struct StopCase {
  // Becomes part of the test's name and of its folder, so it has to be unique and made of letters
  // and digits alone.
  const char* name;
  uint32_t phase;  // polled until the installation is in it
  bool backup;     // with a backup upload
  // The expected answer of AbortUpgrade, from which the end status, versions, bus events and files
  // left all follow.
  bool granted;
};

class SimStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(SimStop, OnlyBeforeTheFlashChanges) {
  const StopCase& c = GetParam();
  VirtualClock clock;
  auto library = Make(kDemo, clock);
  const auto dir = std::filesystem::temp_directory_path() / ("sim-stop-" + std::string(c.name));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string backup = (dir / "b.bak").string();
  const PpuEntry part = Part("Firmware", 0x040701, 0x010300);
  ASSERT_EQ(library->RAVDeviceFirmwareUpgrade("0071000123", 16, &part, c.backup ? backup.c_str() : nullptr),
            0u);
  // Polling in 5 ms steps finds the first moment of the wanted phase without fixed times; for
  // kPhaseInit that is the very first poll. The limit of 10000 ms keeps a phase that does not come
  // from hanging the test.
  uint64_t t = 0;
  while (PollAt(*library, clock, t).phase != c.phase && t < 10000) t += 5;
  ASSERT_LT(t, 10000u) << "phase " << c.phase << " never came";
  EXPECT_EQ(library->AbortUpgrade(), c.granted);
  // Discards the bus events up to the stop, so the later check sees just the way back.
  Notifications(*library);

  const Poll end = PollAt(*library, clock, t + 20000);
  EXPECT_EQ(end.ended, 1u);
  EXPECT_EQ(end.status, c.granted ? kStatusStoppedUntouched : 0);
  EXPECT_EQ(Versions(*library, "0071000123"), c.granted ? "01040700/01010200" : "01040701/01010300");
  // A terminal stopped in the init phase has not left the bus yet, so it has no return to
  // announce.
  if (c.granted && c.phase != kPhaseInit) {  // back from DFU mode, as the bus tells it
    EXPECT_EQ(Notifications(*library), (std::vector<std::string>{"-pid_0711", "+pid_0710"}));
  }
  EXPECT_EQ(List(*library).descriptions.size(), 1u);
  EXPECT_FALSE(library->AbortUpgrade());  // nothing runs any more
  const auto left =
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator());
  // The condition reads as (granted or no backup) ? 0 : 1. Of the four cases only Download keeps a
  // file: its upload was complete before the stop was refused.
  EXPECT_EQ(left, c.granted || !c.backup ? 0 : 1) << "files left in " << dir;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Phases, SimStop,
                         ::testing::Values(StopCase{"BeforeDetach", kPhaseInit, false, true},
                                           StopCase{"Pin", kPhasePin, false, true},
                                           StopCase{"Upload", kPhaseUpload, true, true},
                                           StopCase{"Download", kPhaseDownload, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });
