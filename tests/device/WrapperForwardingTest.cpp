// Every call of the device seam reaches the backend through the program's stack of wrappers, or is
// answered by the guards where it is theirs (the lock):
// the guards (main.cpp), the traffic log's recorder (main.cpp) and the CLI's recorder
// (CliRunner.cpp), in that order from the backend up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/PpuTypes.h"
#include "device/DeviceLibrary.h"
#include "device/GuardedDeviceLibrary.h"
#include "device/RecordingDeviceLibrary.h"

namespace fs = std::filesystem;

namespace {

// The expected notes are built from this same ID, so a wrapper that passes on another one, or a
// length too short for its 16 characters, shows up as a different note.
constexpr char kId[] = "SEAM000000000001";

// Gives Events() something to return a reference to; it has no event to hand out.
class NoEvents : public DeviceEventSource {
 public:
  std::vector<DeviceEvent> TakeDueEvents() override { return {}; }
};

// The backend: derives from the interface itself, so a new call must be added here too; it
// notes each call by name, and the device ID where the call names a terminal.
class SeenCalls : public DeviceLibrary {
 public:
  // One entry per call in the order of arrival. It is public because the test empties it before
  // each call and compares it afterwards.
  std::vector<std::string> seen;

  // Saw() returns 0, so this and the other uint32_t calls answer 0. The output pointers are left
  // untouched, which is why the callers may pass null buffers.
  uint32_t ListVESKDevices(char*, uint32_t*, char*, uint32_t*) override { return Saw("ListVESKDevices"); }
  uint32_t GetwBCDDeviceFWVersion(const char* id, uint32_t n, uint32_t*, uint32_t*, uint32_t*, uint16_t*,
                                  uint8_t*) override {
    return Saw("GetwBCDDeviceFWVersion", id, n);
  }
  uint32_t GetDFUAttributes(const char* id, uint32_t n, uint32_t*) override {
    return Saw("GetDFUAttributes", id, n);
  }
  uint32_t RAVDeviceFirmwareUpgrade(const char* id, uint32_t n, const PpuEntry*, const char*) override {
    return Saw("RAVDeviceFirmwareUpgrade", id, n);
  }
  uint32_t GetUpgradeStatus(uint32_t*, uint32_t*, uint32_t*, int32_t*) override {
    return Saw("GetUpgradeStatus");
  }
  uint32_t ConfigurationChange(uint32_t, const uint8_t*, size_t) override {
    return Saw("ConfigurationChange");
  }
  DeviceEventSource& Events() override {
    Saw("Events");
    return m_events;
  }
  // The comparison turns Saw()'s 0 into false, so the call is noted and then answered with
  // "nothing there"; the status is not written.
  bool LastTerminalStatus(uint8_t*) override { return Saw("LastTerminalStatus") != 0; }
  bool CommittedBackup(std::string*) override { return Saw("CommittedBackup") != 0; }
  // The path becomes part of the note, so a wrapper that drops or alters it fails the comparison
  // just as one that swallows the call does.
  void AllowBackupReplacing(const std::string& path) override { Saw("AllowBackupReplacing " + path); }
  TerminalAccess AccessOf(const char* id, uint32_t n) override {
    Saw("AccessOf", id, n);
    return TerminalAccess::kOpen;
  }
  std::optional<int> TerminalBusyBy(const char* id, uint32_t n) override {
    Saw("TerminalBusyBy", id, n);
    return std::nullopt;
  }
  bool LastDfuState(std::string*, uint8_t*) override { return Saw("LastDfuState") != 0; }
  // Saw() returns 0, so the answer is the empty string. The conditional is only there to note the
  // call and answer in one expression.
  std::string TerminalBusyUser() override { return Saw("TerminalBusyUser") ? "x" : ""; }
  uint32_t LockTerminal(const char* id, uint32_t n) override { return Saw("LockTerminal", id, n); }
  void UnlockTerminal(const char* id, uint32_t n) override { Saw("UnlockTerminal", id, n); }
  std::string LockProblem() override { return Saw("LockProblem") ? "x" : ""; }
  std::optional<int> LockRefusedBy() override {
    Saw("LockRefusedBy");
    return std::nullopt;
  }
  FailureCause LastFailureCause() override {
    Saw("LastFailureCause");
    return FailureCause::kNone;
  }
  bool AbortUpgrade() override { return Saw("AbortUpgrade") != 0; }
  TerminalResetResult ReturnToRuntimeMode(const char* id, uint32_t n) override {
    Saw("ReturnToRuntimeMode", id, n);
    return TerminalResetResult::kAlreadyRuntime;
  }

 private:
  // Notes a call and returns 0. With an ID the note is the name, a blank and the ID:
  // "GetDFUAttributes" with SEAM000000000001 and n = 16 gives "GetDFUAttributes SEAM000000000001".
  // strnlen stops at n, so an ID that fills its length needs no terminating zero. Without an ID
  // the note is the name alone.
  uint32_t Saw(const std::string& name, const char* id = nullptr, uint32_t n = 0) {
    seen.push_back(id ? name + " " + std::string(id, strnlen(id, n)) : name);
    return 0;
  }
  // A member, so that the reference Events() returns stays valid as long as the backend does.
  NoEvents m_events;
};

// One row of the test: a call sent in at the top of the stack and the single note expected at the
// bottom.
struct Call {
  std::string seen;  // what the backend must note
  // Takes the interface and not a certain wrapper, so the same row can be sent into whichever
  // layer is on top.
  std::function<void(DeviceLibrary&)> send;
  // Answered by the guards themselves: the machine's lock of a terminal is theirs, the
  // backend never hears of it.
  bool guardsAnswer = false;
};

}  // namespace

TEST(WrapperForwarding, EveryCallReachesTheBackendThroughTheProgramsWrappers) {
  // The leading blank is the separator Saw() puts between name and ID; the two must stay the same.
  const std::string id = std::string(" ") + kId;
  // The rows that use the entry and the record hold references to them, so both have to outlive
  // the calls vector.
  PpuEntry entry;
  const uint8_t record[4] = {1, 2, 3, 4};
  // The compiler does not ask for a row here when the interface gains a call, as it does in
  // SeenCalls. Without its row a new call goes untested. The last field is true for the calls that
  // must not reach the backend.
  const std::vector<Call> calls = {
      {"ListVESKDevices",
       [](DeviceLibrary& l) {
         uint32_t a = 0, b = 0;
         l.ListVESKDevices(nullptr, &a, nullptr, &b);
       }},
      {"GetwBCDDeviceFWVersion" + id,
       [](DeviceLibrary& l) {
         // Each output has initialised storage of its own, so a wrapper that reads the results
         // after the call finds defined values although the backend writes none.
         uint32_t fw = 0, loader = 0, model = 0;
         uint16_t word = 0;
         uint8_t info[kDeviceInfoSize] = {};
         l.GetwBCDDeviceFWVersion(kId, kDeviceIdLength, &fw, &loader, &model, &word, info);
       }},
      {"GetDFUAttributes" + id,
       [](DeviceLibrary& l) {
         uint32_t a = 0;
         l.GetDFUAttributes(kId, kDeviceIdLength, &a);
       }},
      {"RAVDeviceFirmwareUpgrade" + id,
       [&entry](DeviceLibrary& l) { l.RAVDeviceFirmwareUpgrade(kId, kDeviceIdLength, &entry, nullptr); }},
      {"GetUpgradeStatus",
       [](DeviceLibrary& l) {
         uint32_t bytes = 0, percent = 0, phase = 0;
         int32_t status = 0;
         l.GetUpgradeStatus(&bytes, &percent, &phase, &status);
       }},
      {"ConfigurationChange",
       [&record](DeviceLibrary& l) { l.ConfigurationChange(0x8000, record, sizeof record); }},
      {"Events", [](DeviceLibrary& l) { l.Events(); }},
      {"LastTerminalStatus",
       [](DeviceLibrary& l) {
         uint8_t s = 0;
         l.LastTerminalStatus(&s);
       }},
      {"CommittedBackup",
       [](DeviceLibrary& l) {
         std::string p;
         l.CommittedBackup(&p);
       }},
      {"AllowBackupReplacing /tmp/a.bak", [](DeviceLibrary& l) { l.AllowBackupReplacing("/tmp/a.bak"); }},
      {"AccessOf" + id, [](DeviceLibrary& l) { l.AccessOf(kId, kDeviceIdLength); }},
      {"TerminalBusyBy" + id, [](DeviceLibrary& l) { l.TerminalBusyBy(kId, kDeviceIdLength); }},
      {"LastDfuState",
       [](DeviceLibrary& l) {
         std::string s;
         uint8_t b = 0;
         l.LastDfuState(&s, &b);
       }},
      {"TerminalBusyUser", [](DeviceLibrary& l) { l.TerminalBusyUser(); }, true},
      {"LockTerminal" + id, [](DeviceLibrary& l) { l.LockTerminal(kId, kDeviceIdLength); }, true},
      {"UnlockTerminal" + id, [](DeviceLibrary& l) { l.UnlockTerminal(kId, kDeviceIdLength); }, true},
      {"LockProblem", [](DeviceLibrary& l) { l.LockProblem(); }, true},
      {"LockRefusedBy", [](DeviceLibrary& l) { l.LockRefusedBy(); }, true},
      {"LastFailureCause", [](DeviceLibrary& l) { l.LastFailureCause(); }},
      {"AbortUpgrade", [](DeviceLibrary& l) { l.AbortUpgrade(); }},
      {"ReturnToRuntimeMode" + id, [](DeviceLibrary& l) { l.ReturnToRuntimeMode(kId, kDeviceIdLength); }},
  };

  auto backend = std::make_unique<SeenCalls>();
  // Taken before the pointer is moved into the guards. The move hands over ownership but leaves
  // the object where it is, so the reference holds as long as the guards keep the backend.
  SeenCalls& seen = *backend;
  // A lock folder of its own and no inhibitor: the guards let every call through, as they do
  // for a terminal no other program holds.
  const fs::path locks = fs::temp_directory_path() / ("zozi-seam-" + std::to_string(::getpid()));
  // The process number in the folder's name keeps test processes running at the same time out of
  // each other's locks.
  fs::create_directories(locks);
  GuardedDeviceLibrary guarded(
      std::move(backend), LockPlace{locks.string(), {}}, "", [](const std::string&, const std::string&) {},
      false);
  // Each recorder refers to the layer declared before it, so the layers must be declared from the
  // backend up; they are then destroyed from the top down. The callbacks drop the records, as only
  // the forwarding matters here.
  RecordingDeviceLibrary traffic(guarded, [](const LibraryCall&) {});
  RecordingDeviceLibrary cli(traffic, [](const LibraryCall&) {});

  // The rows run in table order through one stack, so state in the guards carries over:
  // LockTerminal has to come before the UnlockTerminal that releases the same terminal.
  for (const Call& call : calls) {
    // Emptied each time, so that notes from building the stack or from the previous row are not
    // counted for this one.
    seen.seen.clear();
    call.send(cli);
    // The whole list is compared, not searched: no note means a lost call, two mean a repeated
    // one, and an extra question a wrapper puts to the backend on its own fails as well.
    if (call.guardsAnswer)
      EXPECT_TRUE(seen.seen.empty()) << call.seen << " reached the backend past the guards";
    else
      EXPECT_EQ(seen.seen, std::vector<std::string>{call.seen})
          << "the wrappers lose or repeat " << call.seen;
  }
  // EXPECT failures do not leave the test, so the folder is removed after a failed row too.
  fs::remove_all(locks);
}
