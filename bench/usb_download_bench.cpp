// Times our DFU download and dfu-util's of the same image to the same emulated terminal
// (umockdev), in one run. Both run as a child process of this one, which answers the
// terminal's requests, so both pay the same cost per request for crossing to the
// emulation: ours from process start to the end of the installation (which includes
// resetting the terminal and waiting for its return), dfu-util's from start to exit.
// Ours is also timed in-process. Run through bench/run_usb_download_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DfuUtilRunner.h"
#include "TestFiles.h"
#include "UmockdevDfuBus.h"
#include "UpgradeDriver.h"
#include "device/usb/UsbDeviceLibrary.h"
#include "package/DfuSuffix.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

DfuDeviceConfig Terminal(uint16_t transferSize) {
  DfuDeviceConfig c;
  c.startInDfuMode = true;
  c.transferSize = transferSize;
  return c;
}

// One installation by our library, forwarding notifications as the wizard does.
double TimeOurs(const DfuDeviceConfig& config, const std::vector<uint8_t>& payload, bool* ok) {
  UmockdevDfuBus bus(config);
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(config.vendorId, &error);
  if (!lib) return std::fprintf(stderr, "%s\n", error.c_str()), *ok = false, 0;
  const auto part = MakePart(payload, config.vendorId, 0xFFFF);
  const Clock::time_point start = Clock::now();
  if (lib->RAVDeviceFirmwareUpgrade(config.serial.c_str(), 16, part.get(), nullptr) != 0)
    return *ok = false, 0;
  UpgradeRun run;
  while (!run.ended) {
    for (const DeviceEvent& e : lib->Events().TakeDueEvents())
      lib->ConfigurationChange(e.type, e.record.data(), e.record.size());
    run = FollowUpgrade(*lib, 1);
  }
  const double seconds = Seconds(start);
  lib.reset();
  *ok = run.status == 0 && bus.WithEngine([&](DfuDeviceEngine& e) { return e.Received() == payload; });
  return seconds;
}

// Child mode: installs FILE (a part with its suffix) on the terminal SERIAL.
int InstallInChild(const std::string& file, const std::string& serial, uint16_t vendorId) {
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(vendorId, &error);
  if (!lib) return std::fprintf(stderr, "%s\n", error.c_str()), 3;
  PpuEntry part;
  part.data = ReadFile(file);
  if (lib->RAVDeviceFirmwareUpgrade(serial.c_str(), 16, &part, nullptr) != 0) return 4;
  UpgradeRun run;
  while (!run.ended) {
    for (const DeviceEvent& e : lib->Events().TakeDueEvents())
      lib->ConfigurationChange(e.type, e.record.data(), e.record.size());
    run = FollowUpgrade(*lib, 1);
  }
  return run.status == 0 ? 0 : 5;
}

// A host program in a child process: dfu-util, or this program in child mode.
double TimeChild(const DfuDeviceConfig& config, const std::vector<uint8_t>& payload, bool ours, bool* ok) {
  UmockdevDfuBus bus(config);
  std::vector<uint8_t> file = payload;
  AppendDfuSuffix(file, 0xFFFF, ours ? 0xFFFF : config.dfuProductId, config.vendorId);
  const std::string image = TempPath("usb-bench.dfu");
  const std::string log = TempPath(ours ? "usb-bench-ours.log" : "usb-bench-dfu-util.log");
  WriteFile(image, file);
  char device[16];
  std::snprintf(device, sizeof device, "%04x:%04x", config.vendorId, config.dfuProductId);
  const std::vector<std::string> args = ours ? std::vector<std::string>{"--install", image, config.serial}
                                             : std::vector<std::string>{"-d", device, "-a", "0", "-D", image};
  const Clock::time_point start = Clock::now();
  const int rc = ours ? RunProgram(SelfPath(), args, log) : RunDfuUtil(args, log);
  const double seconds = Seconds(start);
  *ok = rc == 0 && bus.WithEngine([&](DfuDeviceEngine& e) { return e.Received() == payload; });
  if (rc != 0) std::fprintf(stderr, "%s failed (%d), see %s\n", ours ? "child" : "dfu-util", rc, log.c_str());
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--install")) return InstallInChild(argv[2], argv[3], 0x2ab7);
  size_t kib = 1024;
  uint16_t transferSize = 4096;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--kib")) kib = std::strtoul(argv[i + 1], nullptr, 10);
    if (!std::strcmp(argv[i], "--transfer")) transferSize = static_cast<uint16_t>(std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
  }
  if (!UmockdevPreloaded()) {
    std::fprintf(stderr, "needs the umockdev preload: run bench/run_usb_download_bench.sh\n");
    return 2;
  }
  if (DfuUtilPath().empty()) {
    std::fprintf(stderr, "dfu-util is not installed\n");
    return 2;
  }
  const std::vector<uint8_t> payload = Pattern(kib * 1024, 5);
  const DfuDeviceConfig config = Terminal(transferSize);
  std::vector<double> inProcess, ours, theirs;
  bool allOk = true;
  for (int r = 0; r < rounds; ++r) {
    bool ok = false;
    inProcess.push_back(TimeOurs(config, payload, &ok));
    allOk = allOk && ok;
    ours.push_back(TimeChild(config, payload, true, &ok));
    allOk = allOk && ok;
    theirs.push_back(TimeChild(config, payload, false, &ok));
    allOk = allOk && ok;
  }
  const double a = Median(ours), b = Median(theirs), c = Median(inProcess);
  std::printf("image %zu KiB, wTransferSize %u, %d rounds (median)\n", kib, transferSize, rounds);
  std::printf("zozi-upgrade (child process): %.3f s  %.0f KiB/s (to the terminal's return)\n", a, kib / a);
  std::printf("dfu-util     (child process): %.3f s  %.0f KiB/s (process start to exit)\n", b, kib / b);
  std::printf("zozi-upgrade (in-process):    %.3f s  %.0f KiB/s\n", c, kib / c);
  std::printf("ratio ours/dfu-util: %.2f (below 1 = ours faster)\n", a / b);
  std::printf("%s\n", allOk ? "both images arrived whole" : "FAILED: an image did not arrive whole");
  return allOk ? 0 : 1;
}
