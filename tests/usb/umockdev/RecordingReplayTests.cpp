// Recorded terminals replayed through our DFU host: each folder under tests/usb/recordings/
// holds what umockdev recorded of a terminal (N.umockdev, N.ioctl per enumeration), the part
// that was installed (part.dfu) and the outcome expected of the installation (expected.json).
// The host must ask exactly what the recorded host asked, and end as expected.
// ZOZI_UPDATE_RECORDINGS=1 records the emulated test terminal anew into its folder.
#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "TestFiles.h"
#include "UmockdevFixture.h"
#include "UpgradeDriver.h"
#include "UsbRecording.h"
#include "base/PpuTypes.h"

namespace {

const std::string kRecordings = std::string(ZOZI_SOURCE_DIR) + "/tests/usb/recordings";

// What the wizard asks of a terminal around one installation, and what it learnt.
struct Outcome {
  std::vector<std::string> listed;
  uint32_t firmwareBefore = 0;
  uint32_t attributes = 0;
  bool ended = false;
  int32_t status = 0;
  uint32_t firmwareAfter = 0;
};

Outcome Install(UsbDeviceLibrary& library, const std::string& terminal, const PpuEntry& part) {
  Outcome o;
  uint32_t descSize = 0, idSize = 0;
  if (library.ListVESKDevices(nullptr, &descSize, nullptr, &idSize) == 0) {
    std::vector<char> desc(descSize + 1), ids(idSize + 1);
    if (library.ListVESKDevices(desc.data(), &descSize, ids.data(), &idSize) == 0)
      for (const char* id = ids.data(); *id != '\0'; id += std::strlen(id) + 1) o.listed.emplace_back(id);
  }
  uint32_t loader = 0, model = 0;
  const auto id = static_cast<uint32_t>(terminal.size());
  library.GetwBCDDeviceFWVersion(terminal.c_str(), id, &o.firmwareBefore, &loader, &model, nullptr, nullptr);
  library.GetDFUAttributes(terminal.c_str(), id, &o.attributes);
  if (library.RAVDeviceFirmwareUpgrade(terminal.c_str(), id, &part, nullptr) != 0) return o;
  std::vector<std::string> names;
  const UpgradeRun run = FollowWithNotifications(library, &names);
  o.ended = run.ended;
  o.status = run.status;
  library.GetwBCDDeviceFWVersion(terminal.c_str(), id, &o.firmwareAfter, &loader, &model, nullptr, nullptr);
  return o;
}

nlohmann::json Json(const Outcome& o) {
  return {{"listed", o.listed},         {"firmwareBefore", o.firmwareBefore},
          {"attributes", o.attributes}, {"ended", o.ended},
          {"status", o.status},         {"firmwareAfter", o.firmwareAfter}};
}

std::unique_ptr<PpuEntry> PartFile(const std::string& path) {
  auto part = std::make_unique<PpuEntry>();
  part->kind = PPU_ENTRY_FILE;
  part->data = ReadFile(path);
  return part;
}

std::vector<std::string> RecordingFolders() {
  std::vector<std::string> folders;
  if (DIR* dir = opendir(kRecordings.c_str())) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.' && entry->d_type == DT_DIR)
        folders.push_back(kRecordings + "/" + entry->d_name);
    closedir(dir);
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// The emulated test terminal as it was recorded: a tolerant terminal that detaches by itself,
// asks for a short wait in each block and comes back with firmware 1.30.
DfuDeviceConfig TestTerminalAsRecorded() {
  DfuDeviceConfig c;
  c.bcdAfterManifest = 0x0130;
  c.pollTimeoutMs = 1;
  c.busyPolls = 1;
  return c;
}

class RecordingReplay : public UmockdevTest {
 protected:
  // The recording replayed through the real library; its outcome, and where the host
  // departed from the recorded host ("" for nowhere).
  Outcome Replay(std::vector<RecordedEnumeration> recording, const std::string& terminal,
                 const PpuEntry& part, std::string* divergence, size_t* unplayed) {
    std::string error;
    std::unique_ptr<ReplayTerminal> replay = ReplayTerminal::Create(std::move(recording), &error);
    EXPECT_TRUE(replay) << error;
    if (!replay) return {};
    const uint16_t vendor = replay->VendorId();
    Start(std::make_unique<UmockdevDfuBus>(std::move(replay)), vendor);
    const Outcome outcome = Install(Library(), terminal, part);
    Bus().WithTerminal([&](EmulatedTerminal& t) {
      auto& played = static_cast<ReplayTerminal&>(t);
      *divergence = played.Divergence();
      *unplayed = played.Unplayed();
    });
    return outcome;
  }
};

// Every stored recording replays to its expected outcome, the host asking what was recorded.
TEST_F(RecordingReplay, EachStoredRecordingReplaysToItsExpectedOutcome) {
  const std::vector<std::string> folders = RecordingFolders();
  ASSERT_FALSE(folders.empty()) << kRecordings;
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    std::ifstream file(folder + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(expected.is_object()) << "expected.json";
    std::vector<RecordedEnumeration> recording;
    std::string error;
    ASSERT_TRUE(LoadUsbRecording(folder, &recording, &error)) << error;
    std::string divergence;
    size_t unplayed = 0;
    const Outcome outcome = Replay(std::move(recording), expected.at("terminal"),
                                   *PartFile(folder + "/part.dfu"), &divergence, &unplayed);
    EXPECT_EQ(Json(outcome), expected.at("outcome"));
    EXPECT_EQ(divergence, "");
    EXPECT_EQ(unplayed, 0u);
    TearDown();
  }
}

// Recording the emulated terminal and replaying it gives the emulated terminal's outcome;
// a host that sends other data than was recorded is caught at that request and the
// installation fails there instead of passing unnoticed.
TEST_F(RecordingReplay, TheEmulatedTerminalRecordedAndReplayedAndAHostThatDeparts) {
  const std::vector<uint8_t> payload = Pattern(6 * 1024 + 100, 7);
  const DfuDeviceConfig config = TestTerminalAsRecorded();
  const auto part = MakePart(payload, config.vendorId, config.runtimeProductId);

  UsbRecorder recorder;
  Start(config);
  Bus().Observe(&recorder);
  const Outcome live = Install(Library(), config.serial, *part);
  Bus().Observe(nullptr);
  TearDown();
  ASSERT_TRUE(live.ended);
  ASSERT_EQ(live.status, 0);
  ASSERT_EQ(recorder.Enumerations().size(), 3u) << "run-time, DFU mode, run-time again";

  if (std::getenv("ZOZI_UPDATE_RECORDINGS") != nullptr) {
    const std::string folder = kRecordings + "/emulated-terminal-install";
    std::string error;
    ASSERT_TRUE(recorder.Save(folder, &error)) << error;
    WriteFile(folder + "/part.dfu", part->data);
    std::ofstream(folder + "/expected.json")
        << nlohmann::json{{"terminal", config.serial}, {"outcome", Json(live)}}.dump(2) << "\n";
  }

  std::string divergence;
  size_t unplayed = 0;
  const Outcome replayed = Replay(recorder.Enumerations(), config.serial, *part, &divergence, &unplayed);
  EXPECT_EQ(Json(replayed), Json(live));
  EXPECT_EQ(divergence, "");
  EXPECT_EQ(unplayed, 0u);
  TearDown();

  std::vector<uint8_t> changed = payload;
  changed[3000] ^= 0x01;  // in the third block of 1024
  const auto otherPart = MakePart(changed, config.vendorId, config.runtimeProductId);
  const Outcome departed = Replay(recorder.Enumerations(), config.serial, *otherPart, &divergence, &unplayed);
  EXPECT_TRUE(departed.ended);
  EXPECT_NE(departed.status, 0);
  EXPECT_NE(divergence.find("enumeration 2"), std::string::npos) << divergence;
  EXPECT_GT(unplayed, 0u);
}

}  // namespace
