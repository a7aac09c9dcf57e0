#include "cli/TerminalResetRunner.h"

#include <nlohmann/json.hpp>

#include "base/PrintableText.h"
#include "cli/CliExitCodes.h"
#include "cli/CliRunner.h"
#include "device/TerminalAbilities.h"
#include "device/TerminalIdentity.h"
#include "device/TerminalReset.h"
#include "texts/HostTexts.h"

namespace {

const char* ResultName(TerminalResetResult r) {
  switch (r) {
    case TerminalResetResult::kBackInRuntime: return "back in run-time mode";
    case TerminalResetResult::kAlreadyRuntime: return "already in run-time mode";
    case TerminalResetResult::kNotFound: return OutcomeWord(AttemptOutcome::NoTerminal);
    case TerminalResetResult::kNoAccess: return "no access";
    case TerminalResetResult::kStaysInDfuMode: return "stays in DFU mode";
    case TerminalResetResult::kNotBack: return "not back";
    case TerminalResetResult::kInstallRunning: return "installation running";
    case TerminalResetResult::kNoLock: return "no lock";
    case TerminalResetResult::kNotSupported: return "not supported";
  }
  return "";
}

}  // namespace

int RunResetTerminal(const std::string& id, DeviceLibrary& library, bool json, uint16_t languageId,
                     std::FILE* out) {
  const TerminalResetResult result = ResetTerminal(library, id);
  const texts::Language language = texts::LanguageFromId(languageId);
  std::string message = TerminalResetMessage(result, language, id);
  if (result == TerminalResetResult::kInstallRunning) {
    const std::string busy = TerminalBusyNote(library, id, language);
    if (!busy.empty()) message = busy;
  }
  if (result == TerminalResetResult::kNoLock) message = library.LockProblem();
  const int code = ExitCodeOf(TerminalResetDone(result)                        ? AttemptOutcome::Success
                              : result == TerminalResetResult::kNotFound       ? AttemptOutcome::NoTerminal
                              : result == TerminalResetResult::kInstallRunning ? AttemptOutcome::TerminalBusy
                              : result == TerminalResetResult::kNoLock         ? AttemptOutcome::Setup
                                                                               : AttemptOutcome::Failed);
  if (json) {
    const nlohmann::json event = {{"event", "reset"},
                                  {"id", id},
                                  {"outcome", ResultName(result)},
                                  {"message", message},
                                  {"exitCode", code}};
    std::fprintf(out, "%s\n", event.dump().c_str());
    return code;
  }
  std::fprintf(out, "%s\n", texts::PrintableLines(message).c_str());
  if (result == TerminalResetResult::kNotFound) {
    // Those the wizard leaves out of its list (a loader stating no versions) too.
    const std::vector<ListedTerminal> all = ListAllTerminals(library);
    std::fprintf(out, all.empty() ? "No terminal is attached.\n" : "Attached terminals:\n");
    for (const ListedTerminal& t : all)
      std::fprintf(out, "  %s  %s%s\n", texts::PrintableText(t.id).c_str(),
                   texts::PrintableText(t.description).c_str(),
                   DescribesDfuMode(t.description) ? "  (DFU mode)" : "");
  }
  std::fprintf(out, "Result: %s\n", ResultName(result));
  return code;
}
