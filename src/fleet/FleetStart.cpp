#include "fleet/FleetStart.h"

#include "cli/CliExitCodes.h"
#include "cli/CliList.h"
#include "cli/CliRunner.h"
#include "fleet/FleetProcess.h"
#include "fleet/FleetRunner.h"
#include "fleet/FleetView.h"
#include "package/PackageLoader.h"
#include "texts/Language.h"

namespace {

// --all: the terminals in run-time mode (of the model asked for); the others are named.
std::vector<std::string> TerminalsForAll(const FleetRequest& request, DeviceLibrary& library,
                                         const WizardSettings& settings,
                                         std::vector<texts::FleetSentence>* notes) {
  std::vector<std::string> ids;
  // Each terminal is asked for its versions only when a model is to be chosen: the runs read
  // everything else themselves, and a large set starts sooner.
  for (AttachedTerminal t : ListedTerminals(library, settings)) {
    // In DFU mode the model may not be readable: every such terminal is named.
    if (t.mode != "run-time") {
      notes->push_back({texts::FleetText::DfuModeLeftAloneNote, {t.id}});
      continue;
    }
    if (!request.model.empty() && (t = DescribedTerminal(library, t)).model != request.model) continue;
    ids.push_back(t.id);
  }
  return ids;
}

}  // namespace

int CheckFleetPackage(const std::string& package, std::string* outcome, std::string* reason) {
  if (const std::string problem = PackageFileProblem(package); !problem.empty()) {
    *outcome = OutcomeWord(AttemptOutcome::NoPackageFile);
    *reason = "package file " + package + ": " + problem;
    return ExitCodeOf(AttemptOutcome::NoPackageFile);
  }
  PpuPackage probe;
  const PpuLoadStatus status = LoadPpuPackageDetailed(package, &probe);
  if (status != PpuLoadStatus::Accepted) {
    *outcome = OutcomeWord(AttemptOutcome::Refused);
    *reason = "package refused: " + std::string(PpuLoadStatusText(status));
    return ExitCodeOf(AttemptOutcome::Refused);
  }
  return 0;
}

bool FleetOptionsFor(const FleetRequest& request, const std::vector<std::string>& ids, FleetOptions* options,
                     FleetRefusal* refusal) {
  auto refuse = [&](int exitCode, const texts::FleetSentence& why) {
    *refusal = {exitCode, OutcomeWord(AttemptOutcome::NotStarted), why.In(texts::Language::English), why};
    return false;
  };
  texts::FleetSentence problem{};
  if (!PlanFleet(ids, request.backup, &options->targets, &problem)) return refuse(kCliUsage, problem);
  options->program = request.program.empty() ? OwnProgramPath() : request.program;
  if (options->program.empty()) return refuse(kCliSetup, {texts::FleetText::NoOwnProgram, {}});
  options->commonArgs = request.commonArgs;
  options->package = request.package;
  options->jobs = request.jobs;
  options->json = request.json;
  options->quiet = request.quiet;
  return true;
}

int StartFleet(const FleetRequest& request, std::unique_ptr<DeviceLibrary> library,
               const WizardSettings& settings, std::FILE* out, std::FILE* err) {
  const texts::Language language = texts::LanguageFromId(texts::SystemLanguageId());
  FleetView view(request.json, request.quiet, out, err, language);
  // The package is checked once, before any terminal is touched.
  std::string outcome, reason;
  if (const int code = CheckFleetPackage(request.package, &outcome, &reason); code != 0) {
    view.Stopped(outcome, reason, code);
    return code;
  }

  std::vector<texts::FleetSentence> notes;
  std::vector<std::string> ids = request.devices;
  if (request.all) {
    ids = TerminalsForAll(request, *library, settings, &notes);
    for (const texts::FleetSentence& note : notes) view.Note(note);
    if (ids.empty()) {
      const texts::FleetSentence none =
          request.model.empty()
              ? texts::FleetSentence{texts::FleetText::NoRunTimeTerminal, {}}
              : texts::FleetSentence{texts::FleetText::NoRunTimeTerminalOfModel, {request.model}};
      view.Stopped(OutcomeWord(AttemptOutcome::NoTerminal), none.In(texts::Language::English), kCliNoTerminal,
                   none.In(language));
      return kCliNoTerminal;
    }
  }
  library.reset();

  FleetOptions options;
  FleetRefusal refusal;
  if (!FleetOptionsFor(request, ids, &options, &refusal)) {
    view.Stopped(refusal.outcome, refusal.reason, refusal.exitCode, refusal.ReasonIn(language));
    return refusal.exitCode;
  }
  // The machine's warnings are said once for the whole run, not by every terminal's run.
  options.commonArgs.push_back("--no-machine-warnings");
  if (request.machineWarnings)
    for (const std::string& warning : request.machineWarnings()) view.Warning(warning);
  return RunFleet(options, view);
}
