// Times our DFU download and dfu-util's of the same image to the same emulated terminal
// (umockdev), in one run, phase by phase. Both run as a child process of this one, which
// answers the terminal's requests, so both pay the same cost per request for crossing to
// the emulation. The phases are taken where the terminal sees them: from the start of the
// host program to its first block, the download up to the empty block that ends it, the
// manifestation up to the status answer (or reset) that ends it, and from there to the
// end of the program (ours ends once the terminal is back in run-time mode; dfu-util
// leaves it in DFU mode). Two terminals: one that never asks the host to wait, and one that
// asks for 5 ms in every busy answer and answers busy once per block.
// Run through bench/run_usb_download_bench.sh.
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

DfuDeviceConfig Terminal(uint16_t transferSize) {
  DfuDeviceConfig c;
  c.startInDfuMode = true;
  c.transferSize = transferSize;
  return c;
}

// Child mode: installs FILE (a part with its suffix) on the terminal SERIAL.
int InstallInChild(const std::string& file, const std::string& serial, uint16_t vendorId) {
  std::string error;
  std::unique_ptr<DeviceLibrary> lib = CreateUsbDeviceLibrary(vendorId, &error);
  if (!lib) return std::fprintf(stderr, "%s\n", error.c_str()), 3;
  PpuEntry part;
  part.data = ReadFile(file);
  if (lib->RAVDeviceFirmwareUpgrade(serial.c_str(), 16, &part, nullptr) != 0) return 4;
  // Bus notifications forwarded and the status read every 5 ms, as the wizard does.
  UpgradeRun run;
  while (!run.ended) {
    for (const DeviceEvent& e : lib->Events().TakeDueEvents())
      lib->ConfigurationChange(e.type, e.record.data(), e.record.size());
    run = FollowUpgrade(*lib, 5, 5);
  }
  return run.status == 0 ? 0 : 5;
}

struct Phases {
  double beforeFirstBlock = 0, download = 0, manifestation = 0, toTheEnd = 0, total = 0;
};

double Between(const DfuDownloadMarks::Time& from, const DfuDownloadMarks::Time& to) {
  return from && to ? std::chrono::duration<double>(*to - *from).count() : -1;
}

// A host program in a child process: dfu-util, or this program in child mode.
Phases TimeChild(const DfuDeviceConfig& config, const std::vector<uint8_t>& payload, bool ours, bool* ok) {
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
  const DfuDownloadMarks::Time start = Clock::now();
  const int rc = ours ? RunProgram(SelfPath(), args, log) : RunDfuUtil(args, log);
  const DfuDownloadMarks::Time end = Clock::now();
  const DfuDownloadMarks marks = bus.WithEngine([](DfuDeviceEngine& e) { return e.Marks(); });
  *ok = rc == 0 && bus.WithEngine([&](DfuDeviceEngine& e) { return e.Received() == payload; });
  if (rc != 0) std::fprintf(stderr, "%s failed (%d), see %s\n", ours ? "child" : "dfu-util", rc, log.c_str());
  return {Between(start, marks.firstBlock), Between(marks.firstBlock, marks.lastBlock),
          Between(marks.lastBlock, marks.manifested), Between(marks.manifested, end), Between(start, end)};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of each phase over the rounds.
Phases MedianPhases(const std::vector<Phases>& runs) {
  auto of = [&](double Phases::*field) {
    std::vector<double> v;
    for (const Phases& p : runs) v.push_back(p.*field);
    return Median(v);
  };
  return {of(&Phases::beforeFirstBlock), of(&Phases::download), of(&Phases::manifestation),
          of(&Phases::toTheEnd), of(&Phases::total)};
}

void PrintPhases(const char* host, const Phases& p, size_t kib) {
  std::printf("  %-12s | %8.3f | %8.3f (%5.0f KiB/s) | %8.3f | %8.3f | %8.3f\n", host, p.beforeFirstBlock,
              p.download, kib / p.download, p.manifestation, p.toTheEnd, p.total);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--install")) return InstallInChild(argv[2], argv[3], 0x2ab7);
  std::vector<size_t> sizesKib;
  uint16_t transferSize = 4096;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--kib")) sizesKib.push_back(std::strtoul(argv[i + 1], nullptr, 10));
    if (!std::strcmp(argv[i], "--transfer")) transferSize = static_cast<uint16_t>(std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  if (sizesKib.empty()) sizesKib = {1024, 8192};
  if (!UmockdevPreloaded()) {
    std::fprintf(stderr, "needs the umockdev preload: run bench/run_usb_download_bench.sh\n");
    return 2;
  }
  if (DfuUtilPath().empty()) {
    std::fprintf(stderr, "dfu-util is not installed\n");
    return 2;
  }
  struct Variant {
    const char* name;
    uint32_t pollTimeoutMs;
    int busyPolls;
  };
  const Variant variants[] = {{"bwPollTimeout 0 ms, never busy", 0, 0},
                              {"bwPollTimeout 5 ms, one busy answer per block", 5, 1}};
  bool allOk = true;
  std::printf("wTransferSize %u, %d rounds in turn, medians; seconds where the terminal saw them\n",
              transferSize, rounds);
  for (const Variant& v : variants) {
    for (size_t kib : sizesKib) {
      const std::vector<uint8_t> payload = Pattern(kib * 1024, 5);
      DfuDeviceConfig config = Terminal(transferSize);
      config.pollTimeoutMs = v.pollTimeoutMs;
      config.busyPolls = v.busyPolls;
      std::vector<Phases> ours, theirs;
      for (int r = 0; r < rounds; ++r) {
        bool ok = false;
        ours.push_back(TimeChild(config, payload, true, &ok));
        allOk = allOk && ok;
        theirs.push_back(TimeChild(config, payload, false, &ok));
        allOk = allOk && ok;
      }
      std::printf("\n%s, image %zu KiB\n", v.name, kib);
      std::printf("  %-12s | %8s | %25s | %8s | %8s | %8s\n", "host", "to 1st", "download", "manifest",
                  "to end", "total");
      PrintPhases("zozi-upgrade", MedianPhases(ours), kib);
      PrintPhases("dfu-util", MedianPhases(theirs), kib);
      std::fflush(stdout);
    }
  }
  std::printf("\n%s\n", allOk ? "every image arrived whole" : "FAILED: an image did not arrive whole");
  return allOk ? 0 : 1;
}
