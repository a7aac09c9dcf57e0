// Faults on the emulated USB bus (umockdev) and how our DFU host ends them: the cable
// pulled in each phase, a terminal busy for ever, poll timeouts of hours, the program
// ending in a long wait, a killed installation and its recovery, an unknown DFU status.
// For each: the time until the installation ended by itself (from the fault, or from the
// start where the fault is the terminal's behaviour), the final status, whether the
// terminal is back in run-time mode and whether a backup was left half written.
// Real time, several minutes (two faults wait out the 120 s busy limit); run it with the
// umockdev preload: umockdev-wrapper build/ci/bench/usb_fault_bench [part of a fault name].
#include <dirent.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DfuUtilRunner.h"
#include "TestFiles.h"
#include "UmockdevDfuBus.h"
#include "UpgradeDriver.h"
#include "device/DeviceNotification.h"
#include "device/TerminalReset.h"
#include "device/usb/UsbDeviceLibrary.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Fault {
  const char* name;
  std::function<void(DfuDeviceConfig&)> device;
  // When the fault strikes (checked every millisecond); null: the terminal's behaviour
  // is the fault, timed from the start.
  std::function<bool(DfuDeviceEngine&)> when;
  enum { kUnplug, kEndProgram, kNone } action;
  bool backup;
};

bool InDfu(DfuDeviceEngine& e) {
  return e.Mode() == DeviceMode::kDfu;
}

const Fault kFaults[] = {
    {"unplug while switching to DFU mode", [](DfuDeviceConfig&) {},
     [](DfuDeviceEngine& e) { return e.State() == dfu::kAppDetach || e.WantsReenumeration(); },
     Fault::kUnplug, false},
    {"unplug during the backup upload", [](DfuDeviceConfig& c) { c.firmware = Pattern(512 * 1024); },
     [](DfuDeviceEngine& e) { return InDfu(e) && e.State() == dfu::kUploadIdle; }, Fault::kUnplug, true},
    {"unplug during the download", [](DfuDeviceConfig&) {},
     [](DfuDeviceEngine& e) { return InDfu(e) && e.DnloadBlocks().size() >= 4; }, Fault::kUnplug, false},
    {"unplug during manifestation",
     [](DfuDeviceConfig& c) {
       c.pollTimeoutMs = 200;  // manifestation takes a while
     },
     [](DfuDeviceEngine& e) { return InDfu(e) && e.State() == dfu::kManifest; }, Fault::kUnplug, false},
    {"busy for ever, poll timeout 0 ms",
     [](DfuDeviceConfig& c) {
       c.busyPolls = INT_MAX;
       c.pollTimeoutMs = 0;
     },
     nullptr, Fault::kNone, false},
    {"busy for ever, poll timeout 0xFFFFFF ms",
     [](DfuDeviceConfig& c) {
       c.busyPolls = INT_MAX;
       c.pollTimeoutMs = 0xFFFFFF;
     },
     nullptr, Fault::kNone, false},
    {"program ends while the terminal asks for 0xFFFFFF ms",
     [](DfuDeviceConfig& c) {
       c.busyPolls = INT_MAX;
       c.pollTimeoutMs = 0xFFFFFF;
     },
     [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy; }, Fault::kEndProgram, false},
    {"DFU status 218 (unknown) at block 3",
     [](DfuDeviceConfig& c) {
       c.errorAtBlock = 3;
       c.errorStatus = 218;
     },
     nullptr, Fault::kNone, false},
    {"errWRITE at block 3, backup made first",
     [](DfuDeviceConfig& c) {
       c.errorAtBlock = 3;
       c.errorStatus = dfu::kErrWrite;
       c.firmware = Pattern(64 * 1024);
     },
     nullptr, Fault::kNone, true},
};

// Files in the backup folder other than the finished backup.
int Leftovers(const std::string& dir, const std::string& backupName) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.' && backupName != e->d_name) ++n;
    closedir(d);
  }
  return n;
}

void RunFault(const Fault& f) {
  DfuDeviceConfig config;
  config.busyPolls = 1;
  config.pollTimeoutMs = 5;
  f.device(config);
  UmockdevDfuBus bus(config);
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(config.vendorId, &error);
  if (!lib) return (void)std::fprintf(stderr, "%s\n", error.c_str());
  const std::string dir = TempDir();
  const std::string backup = dir + "/terminal.bak";
  const auto part = MakePart(Pattern(40 * 1024), config.vendorId, config.runtimeProductId);
  Clock::time_point from = Clock::now();
  if (lib->RAVDeviceFirmwareUpgrade("SN0000001", 16, part.get(), f.backup ? backup.c_str() : nullptr) != 0)
    return (void)std::printf("| %s | not started | | | |\n", f.name);
  bool struck = !f.when;
  UpgradeRun run;
  while (!run.ended && lib) {
    if (!struck && bus.WithEngine(f.when)) {
      struck = true;
      from = Clock::now();
      if (f.action == Fault::kUnplug) bus.Unplug();
      if (f.action == Fault::kEndProgram) {
        lib.reset();  // the library's end cancels and returns the terminal
        break;
      }
    }
    for (const DeviceEvent& e : lib->Events().TakeDueEvents())
      lib->ConfigurationChange(e.type, e.record.data(), e.record.size());
    run = FollowUpgrade(*lib, 1);
  }
  const double seconds = Seconds(from);
  const bool runtime = bus.WithEngine([](DfuDeviceEngine& e) { return e.Mode() == DeviceMode::kRuntime; });
  const std::string status = lib ? std::to_string(run.status) : "(program ended)";
  std::printf("| %s | %.2f s | %s | %s | %s |\n", f.name, seconds, status.c_str(),
              f.action == Fault::kUnplug ? "unplugged"
              : runtime                  ? "run-time mode"
                                         : "DFU mode",
              !f.backup                             ? "no backup"
              : Leftovers(dir, "terminal.bak") == 0 ? "no partial file"
                                                    : "PARTIAL FILE LEFT");
}

// An installation in a child process, stopped dead in the middle of the download (as if
// killed); then the terminal is returned with ReturnToRuntimeMode and installed again.
void KilledAndRecovered() {
  DfuDeviceConfig config;
  config.busyPolls = 1;
  config.pollTimeoutMs = 20;
  config.pauseAtBlock = 8;  // the host sleeps 2 s there: stopped in the middle of that
  config.pauseMs = 2000;
  UmockdevDfuBus bus(config);
  const std::vector<uint8_t> file = MakePart(Pattern(200 * 1024), config.vendorId, 0xFFFF)->data;
  const std::string image = TempPath("fault-bench.dfu");
  WriteFile(image, file);
  const int pid =
      StartProgram(SelfPath(), {"--install", image, config.serial}, TempPath("fault-bench-child.log"), true);
  while (!bus.WithEngine(
      [](DfuDeviceEngine& e) { return e.State() == dfu::kDnBusy && e.DnloadBlocks().size() == 9; }))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  FreezeProgram(pid);
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(config.vendorId, &error);
  if (!lib) return (void)std::fprintf(stderr, "%s\n", error.c_str());
  const bool listedInDfu = bus.WithEngine(InDfu);
  Clock::time_point from = Clock::now();
  const TerminalResetResult r = ResetTerminal(*lib, config.serial);
  std::printf(
      "| host stopped dead during the download, then reset | %.2f s | reset: %s | %s | listed in DFU mode "
      "before: %s |\n",
      Seconds(from), TerminalResetDone(r) ? "back" : "failed",
      bus.WithEngine(InDfu) ? "DFU mode" : "run-time mode", listedInDfu ? "yes" : "no");
  PpuEntry part;
  part.data = file;
  from = Clock::now();
  lib->RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, &part, nullptr);
  UpgradeRun run;
  while (!run.ended) {
    for (const DeviceEvent& e : lib->Events().TakeDueEvents())
      lib->ConfigurationChange(e.type, e.record.data(), e.record.size());
    run = FollowUpgrade(*lib, 1);
  }
  const bool whole = bus.WithEngine([&](DfuDeviceEngine& e) {
    return e.Received() == std::vector<uint8_t>(file.begin(), file.end() - 16);
  });
  ReleaseProgram(pid, 30000);
  std::printf("| ... then installed again | %.2f s | %d | %s | part arrived whole: %s |\n", Seconds(from),
              run.status, bus.WithEngine(InDfu) ? "DFU mode" : "run-time mode", whole ? "yes" : "no");
}

// Child mode: installs FILE on SERIAL until killed.
int InstallInChild(const std::string& file, const std::string& serial) {
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(0x2ab7, &error);
  if (!lib) return 3;
  PpuEntry part;
  part.data = ReadFile(file);
  if (lib->RAVDeviceFirmwareUpgrade(serial.c_str(), 16, &part, nullptr) != 0) return 4;
  return FollowUpgrade(*lib, 600000).status == 0 ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--install")) return InstallInChild(argv[2], argv[3]);
  if (!UmockdevPreloaded()) {
    std::fprintf(stderr, "needs the umockdev preload: run it under umockdev-wrapper\n");
    return 2;
  }
  const char* only = argc > 1 ? argv[1] : nullptr;  // a part of a fault's name
  std::printf("| fault | ended by itself after | final status | terminal afterwards | files |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const Fault& f : kFaults)
    if (!only || std::strstr(f.name, only)) RunFault(f), std::fflush(stdout);
  if (!only || std::strstr("killed", only)) KilledAndRecovered();
  return 0;
}
