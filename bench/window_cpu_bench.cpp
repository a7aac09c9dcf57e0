// CPU use of the wizard window while a terminal manifests a part: the 5 ms status polling
// and the 250 ms activity indicator run against the simulator for the given time (default
// 60 s). Prints wall time, CPU time of the process and its share, and the polls per second.
//   window_cpu_bench [SECONDS]
// QT_QPA_PLATFORM chooses the display (offscreen when unset); run_window_cpu_bench.sh runs
// it offscreen and under Xvfb.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/PpuTypes.h"
#include "device/Clock.h"
#include "device/ForwardingDeviceLibrary.h"
#include "device/sim/SimDeviceLibrary.h"
#include "package/DfuSuffix.h"
#include "ui/QtDialogHost.h"
#include "ui/WizardHandlers.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

constexpr const char* kTerminalId = "0071000123";

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Counts the status polls on their way to the simulator.
class CountingLibrary : public ForwardingDeviceLibrary {
 public:
  explicit CountingLibrary(DeviceLibrary& inner) : ForwardingDeviceLibrary(inner) {}
  uint64_t polls = 0;
  uint32_t GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase, int32_t* status) override {
    ++polls;
    return ForwardingDeviceLibrary::GetUpgradeStatus(bytes, percent, phase, status);
  }
};

// One terminal whose download stands at 100 % for `ms`: the manifestation as the wizard sees
// it (its estimate counts the polls meanwhile). Phase 3 would then end the entry.
nlohmann::json Terminals(uint64_t ms) {
  nlohmann::json terminal = {{"id", kTerminalId},
                             {"description", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0"},
                             {"fw", "4.7.0"},
                             {"loader", "1.2.0"}};
  terminal["statusScript"] =
      nlohmann::json::array({{{"phase", 1}, {"percent", 100}, {"ms", ms}}, {{"phase", 3}, {"percent", 100}}});
  return {{"terminals", nlohmann::json::array({terminal})}};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  SteadyClock clock;
  std::string error;
  std::unique_ptr<SimDeviceLibrary> sim =
      CreateSimDeviceLibrary(Terminals(seconds * 1000 + 5000), clock, &error);
  if (!sim) {
    std::fprintf(stderr, "window_cpu_bench: %s\n", error.c_str());
    return 2;
  }
  CountingLibrary library(*sim);
  QtDialogHost host(library);
  ZOZIUpgradeDlg dlg(host, library, WizardSettings{});
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);

  // Every box is answered with OK and shown on stderr: only the start notices are expected.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "window_cpu_bench: box \"%s\"\n", box->windowTitle().toUtf8().constData());
      box->defaultButton()->click();
    }
  });
  answer.start(20);
  dlg.OnInitDialog();

  PpuEntry entry;
  entry.kind = PPU_ENTRY_FILE;
  std::snprintf(entry.name.data(), entry.name.size(), "configuration.dfu");
  entry.data.assign(4096, 0x5A);
  AppendDfuSuffix(entry.data, 0xFFFF, 0xFFFF, 0xFFFF);

  double cpu0 = 0, wall0 = 0;
  uint64_t polls0 = 0;
  int result = 0;
  QTimer::singleShot(0, [&] {
    SetDeviceId(dlg.m_deviceId, kTerminalId);
    const uint32_t started = library.RAVDeviceFirmwareUpgrade(kTerminalId, kDeviceIdLength, &entry, nullptr);
    if (started != 0) {
      std::fprintf(stderr, "window_cpu_bench: the simulator did not start: 0x%08X\n", started);
      result = 1;
      return host.EndDialog(kDialogCancel);
    }
    dlg.m_installPhase = 0;
    dlg.StartProgressDisplay();
    // Measured from the first second of the manifestation on.
    QTimer::singleShot(1000, [&] {
      cpu0 = CpuSeconds();
      wall0 = static_cast<double>(clock.NowMs()) / 1000.0;
      polls0 = library.polls;
      QTimer::singleShot(seconds * 1000, [&] {
        const double cpu = CpuSeconds() - cpu0;
        const double wall = static_cast<double>(clock.NowMs()) / 1000.0 - wall0;
        const double polls = static_cast<double>(library.polls - polls0);
        std::printf(
            "window_cpu_bench: platform %s, manifestation %.1f s, CPU %.2f s (%.2f %% of one core), "
            "%.0f status polls (%.1f per s, %.2f ms CPU per poll)\n",
            QGuiApplication::platformName().toUtf8().constData(), wall, cpu, 100.0 * cpu / wall, polls,
            polls / wall, polls > 0 ? 1000.0 * cpu / polls : 0.0);
        host.EndDialog(kDialogCancel);
      });
    });
  });
  host.Exec();
  return result;
}
