// The window for several terminals, started on every terminal of a simulation file as Enter
// would start it: wall time from the start to the end table, and the CPU time of the window's
// own process meanwhile (its runs are processes of their own and not counted here).
// Usage: fleet_window_bench ZOZI_UPGRADE SETTINGS PACKAGE SIMULATION   (QT_QPA_PLATFORM=offscreen)
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <chrono>
#include <cstdio>

#include "app/Settings.h"
#include "device/Clock.h"
#include "device/sim/SimDeviceLibrary.h"
#include "install/HistoryFile.h"
#include "package/PackageKeys.h"
#include "ui/FleetWindow.h"

namespace {

double CpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fleet_window_bench ZOZI_UPGRADE SETTINGS PACKAGE SIMULATION\n");
    return 2;
  }
  QApplication app(argc, argv);
  AppSettings settings;
  std::string error;
  if (!LoadSettings(argv[2], settings, &error, nullptr) ||
      !ConfigurePackageKeys(settings.packageKeyFile, settings.packagePublicKeyFile, &error)) {
    std::fprintf(stderr, "fleet_window_bench: %s\n", error.c_str());
    return 2;
  }
  SteadyClock clock;
  std::unique_ptr<SimDeviceLibrary> library = LoadSimDeviceLibrary(argv[4], clock, &error);
  if (!library) {
    std::fprintf(stderr, "fleet_window_bench: %s\n", error.c_str());
    return 2;
  }
  settings.wizard.historyFile = DefaultHistoryPath();
  FleetWindowSetup setup;
  setup.request.all = true;
  setup.request.package = argv[3];
  setup.request.commonArgs = {"--settings", argv[2], "--via", "window"};
  setup.request.program = argv[1];
  FleetWindow window(*library, settings.wizard, setup, texts::Language::English);
  window.show();
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = CpuMs();
  if (!window.StartRuns()) {
    std::fprintf(stderr, "fleet_window_bench: cannot start: %s\n",
                 window.Status()->text().toStdString().c_str());
    return 2;
  }
  QEventLoop loop;
  while (window.CurrentStage() != FleetWindow::Stage::Ended)
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  const double wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("terminals %zu wall_ms %.0f window_cpu_ms %.0f exit %d\n", window.RunReports()->size(), wallMs,
              CpuMs() - cpuBefore, window.ExitCode());
  return window.ExitCode();
}
