/*
 * Checks a request for several terminals step by step and hands it to RunFleet once nothing stands
 * in the way. The order is the package, the terminals, the plan of their backups, then this
 * program's own path. A failed check tells the view through Stopped and returns the same exit code
 * it reported there, before any run is started. With --all the library must be present, as it is
 * used to find the terminals, and it is released before the plan is made.
 */
#include "headless/FleetStart.h"

#include "headless/CliExitCodes.h"
#include "headless/CliList.h"
#include "headless/CliRunner.h"
#include "headless/FleetProcess.h"
#include "headless/FleetRunner.h"
#include "headless/FleetView.h"
#include "package/PackageLoader.h"

namespace {

// --all: the terminals in run-time mode (of the model asked for); the others are named.
std::vector<std::string> TerminalsForAll(const FleetRequest& request, DeviceLibrary& library,
                                         const WizardSettings& settings, std::vector<std::string>* notes) {
  std::vector<std::string> ids;
  for (const AttachedTerminal& t : AttachedTerminals(library, settings)) {
    // In DFU mode the model may not be readable: every such terminal is named.
    if (t.mode != "run-time") {
      notes->push_back("terminal " + t.id +
                       " is in DFU mode and is left alone; zozi-upgrade --cli --reset-terminal " + t.id +
                       " returns it to run-time mode");
      continue;
    }
    if (!request.model.empty() && t.model != request.model) continue;
    ids.push_back(t.id);
  }
  return ids;
}

}  // namespace

int StartFleet(const FleetRequest& request, std::unique_ptr<DeviceLibrary> library,
               const WizardSettings& settings, std::FILE* out, std::FILE* err) {
  // This view serves the checks and notes; RunFleet makes one of its own for the runs.
  FleetView view(request.json, request.quiet, out, err);
  // The package is checked once, before any terminal is touched.
  if (const std::string problem = PackageFileProblem(request.package); !problem.empty()) {
    view.Stopped("no package file", "package file " + request.package + ": " + problem, kCliNoFile);
    return kCliNoFile;
  }
  {
    // Loaded for its status alone and dropped at the end of the block: the runs are given the
    // path, not this object.
    PpuPackage probe;
    const PpuLoadStatus status = LoadPpuPackageDetailed(request.package, &probe);
    if (status != PpuLoadStatus::Accepted) {
      view.Stopped("package not accepted", "package refused: " + std::string(PpuLoadStatusText(status)),
                   kCliPackageRefused);
      return kCliPackageRefused;
    }
  }

  std::vector<std::string> notes;
  std::vector<std::string> ids = request.devices;
  if (request.all) {
    // The list found here replaces any devices named in the request.
    ids = TerminalsForAll(request, *library, settings, &notes);
    for (const std::string& note : notes) view.Note(note);
    // An empty list has to stop here: a runner without targets would end at once with kCliSuccess.
    if (ids.empty()) {
      view.Stopped("terminal not found",
                   request.model.empty()
                       ? "no terminal in run-time mode is attached"
                       : "no terminal of model " + request.model + " in run-time mode is attached",
                   kCliNoTerminal);
      return kCliNoTerminal;
    }
  }
  library.reset();

  FleetOptions options;
  std::string error;
  if (!PlanFleet(ids, request.backup, &options.targets, &error)) {
    view.Stopped("not started", error, kCliUsage);
    return kCliUsage;
  }
  options.program = OwnProgramPath();
  if (options.program.empty()) {
    view.Stopped("not started", "cannot find this program's own file to start a run per terminal", kCliSetup);
    return kCliSetup;
  }
  options.commonArgs = request.commonArgs;
  options.commonArgs.push_back("--no-machine-warnings");
  // The function may be left unset, and calling an empty std::function would throw.
  if (request.machineWarnings)
    for (const std::string& warning : request.machineWarnings()) view.Note(warning);
  options.package = request.package;
  options.jobs = request.jobs;
  options.json = request.json;
  options.quiet = request.quiet;
  return RunFleet(options, out, err);
}
