// zozi-upgrade: the wizard in a window, unattended on the command line, or playing a
// scenario in virtual time.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/CommandLine.h"
#include "app/CommandLineErrors.h"
#include "app/DeviceBackend.h"
#include "app/Settings.h"
#include "base/PrintableText.h"
#include "cli/CliHistory.h"
#include "cli/CliList.h"
#include "cli/CliRunner.h"
#include "cli/CliWording.h"
#include "cli/SupportReport.h"
#include "cli/TerminalResetRunner.h"
#include "cli/TerminalSize.h"
#include "device/GuardedDeviceLibrary.h"
#include "device/SleepInhibitor.h"
#include "device/usb/LibusbTransport.h"
#include "fleet/CliCheck.h"
#include "fleet/FleetStart.h"
#include "install/HistoryFile.h"
#include "install/RunLog.h"
#include "install/TrafficLog.h"
#include "package/PackageKeys.h"
#include "scenario/ScenarioRunner.h"
#include "texts/HostTexts.h"
#include "texts/Language.h"
#include "texts/StartupNotices.h"
#include "texts/TextWrap.h"
#ifdef ZOZI_HAVE_UI
#include <QtGlobal>

#include "ui/ZOZIUpgradeApp.h"
#include "wizard/DialogHost.h"
#endif

namespace {

constexpr const char* kProgramVersion = "zozi-upgrade 1.0.0";

// A line for `out`, broken between words to the terminal's width when it is one.
std::string FittedToTerminal(std::FILE* out, const std::string& line) {
  const int fd = ::fileno(out);
  const int columns = ::isatty(fd) ? TerminalSizeOf(fd).columns : 0;
  if (columns < 20 || texts::DisplayWidth(line) < static_cast<size_t>(columns)) return line + "\n";
  return texts::WrapWords(line, 0, 2, static_cast<size_t>(columns) - 1);
}

const char* LanguageIdText(const std::string& code) {
  if (code == "de") return "0407";
  if (code == "fr") return "040C";
  return "0409";
}

int RunScript(const CommandLine& cmd) {
  ScenarioResult result = RunScenarioFile(cmd.script);
  if (!result.ok) {
    std::fprintf(stderr, "zozi-upgrade: %s\n", result.error.c_str());
    return kCliNotStarted;
  }
  if (cmd.transcript.empty() || cmd.transcript == "-") {
    result.transcript.Write(std::cout);
    return 0;
  }
  std::ofstream out(cmd.transcript);
  result.transcript.Write(out);
  return out ? kCliSuccess : kCliNotStarted;
}

// What the support report is told by the program itself: its version, the libraries it was
// started with, its settings as in effect (the key files by path only).
SupportReportInputs ReportInputs(const AppSettings& settings) {
  SupportReportInputs in;
  in.program = kProgramVersion;
  in.packageName = "zozi-upgrade";
  in.programVersion = std::string(kProgramVersion).substr(std::strlen("zozi-upgrade "));
#ifdef ZOZI_HAVE_UI
  in.libraries.emplace_back("Qt", qVersion());
#endif
  in.libraries.emplace_back("libusb", LibusbVersionText());
  in.settingsFiles = settings.filesRead;
  in.settings = {{"SupportPhoneNumber", settings.wizard.supportPhoneNumber},
                 {"SupportWebAddress", settings.wizard.supportWebAddress},
                 {"MakerUsbVendorId", settings.wizard.makerUsbVendorId},
                 {"DeviceBackend", settings.deviceBackend},
                 {"SimulationFile", settings.simulationFile}};
  in.packageKeyFile = settings.packageKeyFile;
  in.publicKeyFile = settings.packagePublicKeyFile;
  in.historyFile = settings.wizard.historyFile;
  in.logFolder = runlog::DefaultFolder();
  return in;
}

// zozi-upgrade --support-report FILE. Without a device library (`backendProblem` says why)
// the report holds all else and the run ends as a settings problem.
int SaveSupportReport(const std::string& path, const AppSettings& settings, DeviceLibrary* library,
                      const std::string& backendProblem) {
  SupportReportInputs in = ReportInputs(settings);
  in.backendProblem = backendProblem;
  std::string error;
  const bool written = WriteSupportReport(path, BuildSupportReport(in, library, settings.wizard), &error);
  if (written) std::printf("Support report written to %s (no key content in it).\n", path.c_str());
  if (library == nullptr)
    std::fprintf(stderr, "zozi-upgrade: the device backend could not be started: %s; %s\n",
                 backendProblem.c_str(),
                 written ? "the report lists no terminal" : "the report was not written either");
  if (!written) std::fprintf(stderr, "zozi-upgrade: support report not written: %s\n", error.c_str());
  if (library == nullptr) return kCliSetup;
  return written ? 0 : kCliFailed;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cmd;
  std::string error;
  if (!ParseCommandLine(argc, argv, cmd, &error)) {
    // One line and where to read more: the help would push the error off a small screen.
    // In the language asked for when that option came before the error.
    if (!cmd.language.empty()) ::setenv("ZOZI_LANGUAGE_ID", LanguageIdText(cmd.language), 1);
    const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
    std::fprintf(stderr, "zozi-upgrade: %s\n%s\n",
                 texts::PrintableLines(CommandLineErrorText(error, language)).c_str(),
                 TryHelpText(language).c_str());
    // The option may have come after the one that was refused.
    bool cli = false, json = false;
    for (int i = 1; i < argc; ++i) {
      cli = cli || std::strcmp(argv[i], "--cli") == 0;
      json = json || std::strcmp(argv[i], "--json") == 0;
    }
    if (cli && json) PrintCliResultLine(stdout, AttemptOutcome::Usage, error);
    if (cli && !json)
      std::printf("%s\n",
                  texts::PrintableText(
                      CliResultLine({OutcomeWord(AttemptOutcome::Usage), cmd.device, {}, {}, {}}, language))
                      .c_str());
    return kCliUsage;
  }
  // The run's language, for this process and each one it starts.
  if (!cmd.language.empty()) ::setenv("ZOZI_LANGUAGE_ID", LanguageIdText(cmd.language), 1);
  if (cmd.mode == CommandLine::Mode::Help) {
    std::fputs(UsageText(texts::LanguageFromId(texts::SystemLanguageId())).c_str(), stdout);
    return 0;
  }
  if (cmd.mode == CommandLine::Mode::Completion) {
    std::fputs(BashCompletionScript().c_str(), stdout);
    return 0;
  }
  if (cmd.mode == CommandLine::Mode::Version) {
    std::puts(kProgramVersion);
    return 0;
  }
  if (cmd.mode == CommandLine::Mode::Script) return RunScript(cmd);
  if (cmd.mode == CommandLine::Mode::History)
    return PrintHistory(DefaultHistoryPath(),
                        {cmd.limit, cmd.all, cmd.terminal, cmd.since, cmd.json,
                         texts::LanguageFromId(texts::SystemLanguageId())},
                        stdout, stderr);

  // Started from the desktop menu nobody reads stderr: the window mode shows each start-up
  // problem in a box as well, with what to do.
  const bool window = cmd.mode == CommandLine::Mode::Window;
#ifdef ZOZI_HAVE_UI
  // The window mode's application object, the one of the process; the other modes never need
  // a display. Without one the toolkit would abort the program: say what to do instead.
  std::unique_ptr<ZOZIUpgradeApp> app;
  if (window) {
    if (!ZOZIUpgradeApp::DisplayConfigured()) {
      std::fprintf(stderr,
                   "zozi-upgrade: no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "use --cli to install without a window\n");
      return kCliSetup;
    }
    app = std::make_unique<ZOZIUpgradeApp>(argc, argv);
  }
#endif
  auto problem = [&](texts::StartupProblem kind, const std::string& reason) {
    std::fprintf(stderr, "zozi-upgrade: %s\n", texts::PrintableLines(reason).c_str());
    if (cmd.mode == CommandLine::Mode::Cli && cmd.json && kind != texts::StartupProblem::NoKeys)
      PrintCliResultLine(stdout, AttemptOutcome::Setup, reason);
    // The text run ends as every other: the next step, then the result line, even when quiet.
    if (cmd.mode == CommandLine::Mode::Cli && !cmd.json && kind != texts::StartupProblem::NoKeys) {
      const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
      std::fprintf(stderr, "%s\n", CliNextStep(kCliSetup, cmd.device, language).c_str());
      std::printf("%s\n",
                  texts::PrintableText(
                      CliResultLine({OutcomeWord(AttemptOutcome::Setup), cmd.device, {}, {}, {}}, language))
                      .c_str());
    }
#ifdef ZOZI_HAVE_UI
    if (app) app->ShowStartupProblem(kind, kind == texts::StartupProblem::NoKeys ? "" : reason);
#else
    (void)kind;
    (void)window;
#endif
  };

  AppSettings settings;
  std::vector<std::string> warnings;
  if (!LoadSettings(cmd.settingsFile, settings, &error, &warnings)) {
    problem(texts::StartupProblem::CannotStart, error);
    return kCliSetup;
  }
  for (const std::string& w : warnings) std::fprintf(stderr, "zozi-upgrade: settings: %s\n", w.c_str());
  if (!cmd.backend.empty()) settings.deviceBackend = cmd.backend;
  if (!cmd.simulationFile.empty()) {
    settings.simulationFile = cmd.simulationFile;
    if (cmd.backend.empty()) settings.deviceBackend = "sim";  // a simulation file means simulated terminals
  }
  settings.wizard.historyFile = DefaultHistoryPath();
  settings.wizard.historyVia = !cmd.via.empty()                     ? cmd.via
                               : cmd.mode == CommandLine::Mode::Cli ? "cli"
                                                                    : "window";
  settings.wizard.unrecordedOk = cmd.noHistoryOk;

  if (!cmd.resetTerminal.empty() || cmd.mode == CommandLine::Mode::List ||
      cmd.mode == CommandLine::Mode::SupportReport) {
    // Returning a terminal to run-time mode and listing terminals read no package; the
    // support report checks the keys itself and reports what it finds.
  } else if (settings.packageKeyFile.empty() || settings.packagePublicKeyFile.empty()) {
    problem(texts::StartupProblem::NoKeys,
            "PackageKeyFile and PackagePublicKeyFile are not set: no package will be accepted");
  } else if (!ConfigurePackageKeys(settings.packageKeyFile, settings.packagePublicKeyFile, &error)) {
    problem(texts::StartupProblem::KeysRefused, error);
    return kCliSetup;
  }

  SteadyClock clock;
  std::unique_ptr<DeviceLibrary> backend = CreateDeviceBackend(settings, clock, &error);
  // The report is most wanted when the terminals cannot be reached: it is written all the same.
  if (!backend && cmd.mode == CommandLine::Mode::SupportReport)
    return SaveSupportReport(cmd.supportReport, settings, nullptr, error);
  if (!backend) {
    problem(texts::StartupProblem::CannotStart, error);
    return kCliSetup;
  }
  // One installer per terminal on this machine, whichever program or user starts it.
  const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
  auto library = std::make_unique<GuardedDeviceLibrary>(
      std::move(backend), TerminalLockPlace(),
      TerminalLockScope(settings.deviceBackend, settings.simulationFile),
      [language, quietMachine = cmd.noMachineWarnings](const std::string& guard, const std::string& reason) {
        if (guard == "sleep" && quietMachine) return;
        if (guard == "sleep")
          std::fputs(FittedToTerminal(stderr, "zozi-upgrade: " + texts::HostTextFor(texts::HostText::MaySleep,
                                                                                    language, reason))
                         .c_str(),
                     stderr);
        else
          std::fprintf(stderr, "zozi-upgrade: %s\n", texts::PrintableLines(reason).c_str());
      });

  if (cmd.mode == CommandLine::Mode::List)
    return ListAttachedTerminals(*library, settings.wizard, cmd.json, stdout, stderr);
  if (cmd.mode == CommandLine::Mode::SupportReport)
    return SaveSupportReport(cmd.supportReport, settings, library.get(), {});
  // Checks only: nothing is written, so nothing is logged or recorded either.
  if (cmd.check) {
    const CheckRequest check{cmd.devices, cmd.all,           cmd.model,      cmd.package,
                             cmd.backup,  cmd.replaceBackup, cmd.noBackupOk, cmd.json};
    return RunCheck(check, *library, settings.wizard, language, stdout, stderr);
  }
  // This run's messages go to the log the support report reads.
  if (std::string why; !runlog::Open(runlog::DefaultFolder(), settings.wizard.historyVia, &why))
    std::fprintf(stderr, "zozi-upgrade: this run is not logged: %s\n", why.c_str());
  // What reaches the terminals goes to the log as well (the fleet's runs log their own).
  TrafficLog traffic(*library);
  RecordingDeviceLibrary logged(*library, [&traffic](const LibraryCall& call) { traffic(call); });
  if (cmd.mode == CommandLine::Mode::Cli && !cmd.resetTerminal.empty())
    return RunResetTerminal(cmd.resetTerminal, logged, cmd.json, texts::SystemLanguageId(), stdout);
  FleetRequest request{cmd.devices, cmd.all,  cmd.model, cmd.package,         cmd.backup,
                       cmd.jobs,    cmd.json, cmd.quiet, ChildArguments(cmd), {}};
  if (cmd.Fleet()) {
    // The machine stays awake for the whole fleet; when it cannot, that is said once, here.
    auto awake = std::make_shared<SleepInhibitor>();
    request.machineWarnings = [awake, language] {
      std::string why;
      if (awake->Take(&why)) return std::vector<std::string>{};
      return std::vector<std::string>{texts::HostTextFor(texts::HostText::MaySleep, language, why)};
    };
    return StartFleet(request, std::move(library), settings.wizard);
  }
  if (cmd.mode == CommandLine::Mode::Cli) {
    CliOptions options{cmd.device,        cmd.package,    cmd.backup, cmd.json,
                       cmd.replaceBackup, cmd.noBackupOk, cmd.quiet};
    return RunCli(options, logged, clock, settings.wizard);
  }
#ifdef ZOZI_HAVE_UI
  // Asked of the library itself: the report's own questions stay out of the run's log.
  app->SetSupportReport([&](const std::string& attempt) {
    SupportReportInputs in = ReportInputs(settings);
    in.attempt = attempt;
    return BuildSupportReport(in, library.get(), settings.wizard);
  });
  // The runs the window starts record that they came from it.
  request.commonArgs.insert(request.commonArgs.end(), {"--via", "window"});
  request.all = request.all || request.devices.empty();
  app->SetFleetWindow({request, settings.wizard.historyFile, {}});
  if (cmd.FleetWindow()) return app->RunFleetWindow(*library, settings.wizard);
  app->InitInstance(logged, settings.wizard);
  return app->DialogResult() == kDialogOk ? 0 : 1;
#else
  std::fprintf(stderr, "zozi-upgrade: built without a window; use --cli\n");
  return kCliUsage;
#endif
}
