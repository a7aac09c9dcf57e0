// What finding terminals by scanning costs against udev's events: zozi-upgrade installs a
// two-part package on the emulated terminal (umockdev) with the uevents delivered and with
// them withheld (no udev daemon: it looks at the bus every 100 ms and lists it afresh
// through libusb), in turn, round after round. Wall time and CPU time (user + system of
// the run) per run, medians, and the difference per part. Run it with the umockdev
// preload: umockdev-wrapper build/ci/bench/device_scan_bench [--rounds N].
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"

namespace {

constexpr int kParts = 2;

struct Mode {
  const char* name;
  bool withheld;
  std::vector<double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[++i]);
  if (!UmockdevPreloaded()) {
    std::fprintf(stderr, "run it with the umockdev preload (umockdev-wrapper)\n");
    return 2;
  }
  const std::string dir = TempDir();
  const std::string settings = WriteUsbSettings(dir);
  const std::string package = WriteTwoPartPackage(dir);
  Mode modes[] = {{"udev events", false, {}, {}}, {"scanning", true, {}, {}}};
  for (int r = 0; r < rounds; ++r) {
    for (Mode& m : modes) {
      ProgramRuns runs(dir);
      if (m.withheld) runs.environment.push_back("ZOZI_TEST_UEVENTS=withheld");
      const DfuDeviceConfig terminal = DescribedTerminal();
      UmockdevDfuBus bus(terminal);  // a terminal of its own: after a run the package no longer fits
      const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
      const ProgramEnd end = runs.Wait(
          runs.Start({"--cli", "--settings", settings, "--device", terminal.serial, "--package", package},
                     "run"),
          "run");
      if (end.exitCode != 0) {
        std::fprintf(stderr, "%s: the run ended with %d\n%s%s", m.name, end.exitCode, end.out.c_str(),
                     end.err.c_str());
        return 1;
      }
      m.wall.push_back(end.seconds);
      m.cpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - cpuBefore);
    }
  }
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("rounds: %d; load average at the end: %.2f %.2f %.2f; %d-part package\n", rounds, load[0],
              load[1], load[2], kParts);
  std::printf("%-12s  %9s  %8s\n", "mode", "wall (s)", "CPU (s)");
  for (const Mode& m : modes) std::printf("%-12s  %9.3f  %8.3f\n", m.name, Median(m.wall), Median(m.cpu));
  std::printf("scanning costs per part: %+.3f s wall, %+.3f s CPU\n",
              (Median(modes[1].wall) - Median(modes[0].wall)) / kParts,
              (Median(modes[1].cpu) - Median(modes[0].cpu)) / kParts);
  return 0;
}
