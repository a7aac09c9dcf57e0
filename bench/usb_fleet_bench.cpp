// Many terminals on the emulated USB bus (umockdev) at once through the fleet runner
// (zozi-upgrade --cli --all: one run per terminal, each a process of its own) against one
// terminal's single run (--cli --device) on a bus of its own, in turn, round after round.
// Every terminal is a fresh one with firmware 4.7.0 (after a run the package no longer fits).
// Wall time of the program, and CPU time (user + system of the program and of every run it
// waited for), medians. The emulated terminals are answered by this process, whose own CPU
// time (the emulator's: a thread per terminal) is shown apart. Run it with the umockdev preload:
//   umockdev-wrapper build/ci/bench/usb_fleet_bench [--rounds N] [--terminals N]...
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "ProgramOverUsb.h"
#include "ProgramRuns.h"
#include "TestFiles.h"

namespace {

std::string Serial(int i) {
  char serial[24];
  std::snprintf(serial, sizeof serial, "00710002%02d", i + 1);
  return serial;
}

struct Contender {
  std::string name;
  int terminals = 1;  // 0: the single run on one terminal
  std::vector<double> wall, cpu, emulator;
};

// One run of the program on `count` fresh terminals of one bus; false when it did not end
// with 0 (then what it said is printed).
bool Measure(const std::string& dir, const std::string& settings, const std::string& package, Contender& c) {
  const int count = std::max(c.terminals, 1);
  std::vector<std::unique_ptr<UmockdevDfuBus>> buses;
  for (int i = 0; i < count; ++i) {
    DfuDeviceConfig terminal = DescribedTerminal();
    terminal.serial = Serial(i);
    buses.push_back(i == 0 ? std::make_unique<UmockdevDfuBus>(terminal)
                           : std::make_unique<UmockdevDfuBus>(*buses.front(), i + 1, terminal));
  }
  std::vector<std::string> args = {"--cli", "--settings", settings, "--package", package};
  if (c.terminals == 0)
    args.insert(args.end(), {"--device", Serial(0)});
  else
    args.push_back("--all");
  ProgramRuns runs(dir);
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN), emulatorBefore = CpuSeconds(RUSAGE_SELF);
  const ProgramEnd end = runs.Wait(runs.Start(args, "run"), "run", std::chrono::steady_clock::now(), 300000);
  const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore,
               emulator = CpuSeconds(RUSAGE_SELF) - emulatorBefore;
  while (!buses.empty()) buses.pop_back();  // the first bus holds the testbed: last
  if (end.exitCode != 0) {
    std::fprintf(stderr, "%s: the run ended with %d\n%s%s", c.name.c_str(), end.exitCode, end.out.c_str(),
                 end.err.c_str());
    return false;
  }
  c.wall.push_back(end.seconds);
  c.cpu.push_back(cpu);
  c.emulator.push_back(emulator);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<int> counts;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--terminals") == 0)
      counts.push_back(std::atoi(argv[++i]));
  }
  if (counts.empty()) counts = {1, 16};
  if (!UmockdevPreloaded()) {
    std::fprintf(stderr, "run it with the umockdev preload (umockdev-wrapper)\n");
    return 2;
  }
  const std::string dir = TempDir();
  const std::string settings = WriteUsbSettings(dir);
  const std::string package = WriteTwoPartPackage(dir);

  std::vector<Contender> contenders = {{"single run (--device)", 0, {}, {}, {}}};
  for (int n : counts) contenders.push_back({"--all, " + std::to_string(n) + " terminal(s)", n, {}, {}, {}});
  for (int r = 0; r < rounds; ++r)
    for (Contender& c : contenders)
      if (!Measure(dir, settings, package, c)) return 1;

  std::printf("uevents lost by programs that did not read them in time: %zu\n",
              UmockdevDfuBus::LostUevents());
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("rounds: %d; load average at the end: %.2f %.2f %.2f; two-part package, emulated USB bus\n",
              rounds, load[0], load[1], load[2]);
  std::printf("%-24s  %9s  %12s  %17s  %17s  %14s\n", "run", "wall (s)", "wall vs one", "CPU/terminal (s)",
              "CPU vs single run", "emulator (s)");
  const double refWall = Median(contenders[0].wall), refCpu = Median(contenders[0].cpu);
  for (const Contender& c : contenders) {
    const double wall = Median(c.wall), perTerminal = Median(c.cpu) / std::max(c.terminals, 1);
    std::printf("%-24s  %9.3f  %12.2f  %17.3f  %17.2f  %14.3f\n", c.name.c_str(), wall, wall / refWall,
                perTerminal, perTerminal / refCpu, Median(c.emulator));
  }
  std::printf(
      "emulator: CPU time of this process, which answers every terminal's requests (a thread of its\n"
      "own for each terminal)\n");
  return 0;
}
