/*
 * Predicts, for each chosen terminal, how an installation of the package would end, and reports it
 * as text or as one JSON object per line. RunCheck loads the package once through Checker, takes
 * one list of the attached terminals, and has Checker::Check go through the installation's steps
 * for each of them. The first obstacle in that order decides the outcome, while the parts are
 * listed as far as the checks got. The single exit codes are then combined into the one that
 * RunCheck returns with its closing result.
 */
#include "fleet/CliCheck.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "cli/CliCheckTexts.h"
#include "cli/CliExitCodes.h"
#include "cli/CliHost.h"
#include "cli/CliList.h"
#include "cli/CliRunner.h"
#include "cli/CliWording.h"
#include "cli/TerminalSize.h"
#include "device/BackupFile.h"
#include "device/TerminalAbilities.h"
#include "device/TerminalIdentity.h"
#include "fleet/FleetPlan.h"
#include "fleet/FleetReport.h"
#include "fleet/FleetVerdict.h"
#include "install/InstallAttempt.h"
#include "install/Outcomes.h"
#include "install/StartRefusal.h"
#include "package/Compatibility.h"
#include "package/PackageFit.h"
#include "package/PackageLoader.h"
#include "package/PartHeader.h"
#include "texts/HostTexts.h"
#include "texts/PackageRefusal.h"
#include "texts/TextWrap.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

using texts::Language;
using Json = nlohmann::json;

// Check fills this from brace lists, so the order of the fields matters. `part` counts from zero
// and indexes the package's parts; the output adds one.
struct PartLine {
  size_t part = 0;
  std::string verdict;  // "install", "passed over", "refused", "not reached"
  std::string text;     // in the run's language
  Json checkedAgainst;  // the terminal's versions the checks saw, null when not checked
};

// The defaults describe a terminal that passes, and Check overwrites them only when something
// stands in the way. What an early end leaves unset is therefore shown as "-" or as not known.
struct TerminalCheck {
  std::string id, product, firmware = "-", loader = "-";
  std::vector<PartLine> parts;
  Json backup;  // true, false, null (not known)
  int exitCode = 0;
  std::string outcome = "would install";  // else the outcome the installation would end with
  std::string reason;                     // in the run's language
  bool laterPartsAssumed = false;         // a part after the first was checked against versions to come
};

// "4.7.1" for a three-part version, "3.12" for a BCD one, "-" for none: as --list shows them.
std::string Version(const VersionTriple& v) {
  // A missing major part means no version at all. The minor part of a two-part version is padded
  // to two digits, so 3 and 5 give "3.05", and a missing one counts as zero.
  if (v.major == kVersionAbsent) return "-";
  char text[32];
  if (v.build != kVersionAbsent)
    std::snprintf(text, sizeof text, "%u.%u.%u", unsigned{v.major}, unsigned{v.minor}, unsigned{v.build});
  else
    std::snprintf(text, sizeof text, "%u.%02u", unsigned{v.major},
                  v.minor == kVersionAbsent ? 0u : unsigned{v.minor});
  return text;
}

// LoadPackage must have returned 0 before Check is called, since Check judges terminals against
// the facts stored there. The request and the library are held by reference and must outlive the
// checker.
class Checker {
 public:
  Checker(const CheckRequest& request, DeviceLibrary& library, Language language)
      : m_request(request), m_library(library), m_language(language) {}

  // The package: read once, as the wizard reads it. 0, or the code every terminal would end with.
  int LoadPackage(std::string* outcome, std::string* reason) {
    // A file problem is tested first because it has an outcome of its own; whatever the loader
    // objects to afterwards counts as a refusal.
    if (const std::string problem = PackageFileProblem(m_request.package); !problem.empty()) {
      *outcome = OutcomeWord(AttemptOutcome::NoPackageFile);
      *reason = m_request.package + ": " + problem;
      return ExitCodeOf(AttemptOutcome::NoPackageFile);
    }
    // The outcome word is set before the status is looked at, as both refusals below share it.
    // After a return of 0 the caller does not use it.
    const PpuLoadStatus status = LoadPpuPackageDetailed(m_request.package, &m_package);
    *outcome = OutcomeWord(AttemptOutcome::Refused);
    if (status != PpuLoadStatus::Accepted) {
      *reason = texts::PackageRefusalDetails(status, PathNamePart(m_request.package), m_language);
      return ExitCodeOf(AttemptOutcome::Refused);
    }
    // A package can be accepted by the loader and still have nothing to install.
    if (m_package.entries == nullptr) {
      *reason = texts::PackageCheckDetails(texts::PackageCheck::NoParts, m_language);
      return ExitCodeOf(AttemptOutcome::Refused);
    }
    m_facts = FactsOfPackage(m_package);
    return 0;
  }
  const PackageFacts& Facts() const { return m_facts; }

  // A null `attached` means that no terminal goes by `id`, which is then reported as it was given.
  // An empty `backup` means that no backup file was asked for.
  TerminalCheck Check(const AttachedTerminal* attached, const std::string& id, const std::string& backup) {
    TerminalCheck c;
    c.id = attached ? attached->id : id;
    // Ends the check with the facts gathered so far: it changes `c` itself and returns a copy, so
    // parts already listed stay in the answer.
    auto end = [&](AttemptOutcome outcome, const std::string& reason) {
      c.exitCode = ExitCodeOf(outcome);
      c.outcome = OutcomeWord(outcome);
      c.reason = reason;
      return c;
    };
    // In the order the installation takes its steps.
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as an existing file even when its
    // target is gone. This comes before the question whether the terminal is attached.
    if (!backup.empty() && !m_request.replaceBackup && ::lstat(backup.c_str(), &st) == 0)
      return end(AttemptOutcome::Usage, CheckTextFor(CheckText::BackupExists, m_language, {backup}));
    if (attached == nullptr)
      return end(AttemptOutcome::NoTerminal, CheckTextFor(CheckText::NotAttached, m_language, {id}));
    c.product = attached->product;
    c.firmware = attached->firmware;
    c.loader = attached->loader;
    if (attached->mode != "run-time")
      return end(AttemptOutcome::NotStarted, CheckTextFor(CheckText::DfuMode, m_language, {c.id}));
    if (attached->busyBy)
      return end(AttemptOutcome::TerminalBusy,
                 texts::TerminalBusyText(m_language, UpperCopy(c.id), *attached->busyBy));
    TerminalFacts terminal;
    uint32_t selectionModel = 0;
    if (!ReadTerminalFacts(m_library, c.id, &terminal, attached->product, &selectionModel))
      return end(AttemptOutcome::NotStarted, CheckTextFor(CheckText::Unreadable, m_language));
    // "-" becomes null for not known, "yes" becomes true, and any other text false.
    c.backup = attached->backup == "-" ? Json(nullptr) : Json(attached->backup == "yes");

    // The package page: the model, before any part.
    if (DecideTerminalType(m_facts.terminalType, selectionModel) != 0) {
      // RefusalFacts enters the model from the terminal facts, but the decision above was made on
      // the selection model, so that one replaces it before the text is made.
      StartRefusal r = RefusalFacts(PartCheck::TerminalType, terminal, 0);
      r.terminalModel = selectionModel;
      return end(AttemptOutcome::Refused, ModelRefusalText(r, m_language));
    }
    // The backup page comes before the first part; the parts are shown all the same.
    const bool noBackup = !backup.empty() && attached->backup != "yes" && !m_request.noBackupOk;
    // The backup page refuses a file that cannot be written before anything is started.
    const std::string backupProblem =
        !backup.empty() && attached->backup == "yes" ? BackupPathProblem(backup) : std::string();
    // Each step carries the versions its check saw. After a part that would be installed these can
    // differ from the versions the terminal has now.
    const PartsWalk walk = WalkParts(m_facts, terminal);
    const size_t count = m_facts.parts.size();
    for (const PartStep& step : walk.steps) {
      PartLine line{step.part, "install", "",
                    Json{{"firmware", Version(step.firmware)}, {"loader", Version(step.loader)}}};
      if (step.verdict == PartStep::Verdict::PassedOver) {
        line.verdict = "passed over";
        line.text = CheckTextFor(CheckText::PassedOver, m_language);
      } else if (step.verdict == PartStep::Verdict::Refused) {
        line.verdict = "refused";
        // Relies on WalkParts setting `refusal` whenever a step has the verdict Refused.
        StartRefusal r = RefusalFacts(walk.refusal->check, terminal, step.part);
        // Replaces the terminal's present versions with those of this step, so that the text names
        // what the part was really checked against.
        r.firmware = Version(step.firmware);
        r.loader = Version(step.loader);
        line.text = CheckTextFor(CheckText::Refused, m_language, {StartRefusalWhy(r, m_language)});
        // A refusal after an earlier part was started leaves a terminal already written to, which
        // is a failure; a refusal before any part was started means the installation did not
        // begin.
        const bool written = !walk.started.empty();
        const AttemptOutcome outcome = written ? AttemptOutcome::Failed : AttemptOutcome::NotStarted;
        c.exitCode = ExitCodeOf(outcome);
        c.outcome = OutcomeWord(outcome);
        c.reason = StartRefusalText(r, m_language);
      } else {
        line.text = CheckTextFor(CheckText::WouldInstall, m_language);
      }
      c.parts.push_back(line);
    }
    // The walk may end early. If the second of three parts is refused, the last step has index 1,
    // `reached` is 2, and the third part is listed as not reached. Without steps every part is.
    const size_t reached = walk.steps.empty() ? 0 : walk.steps.back().part + 1;
    for (size_t part = reached; part < count; ++part)
      c.parts.push_back({part, "not reached", CheckTextFor(CheckText::NotReached, m_language), nullptr});
    // True once a second part would be started, or when a refusal follows a started part. A
    // refusal of the first part rests on the present versions alone.
    c.laterPartsAssumed = walk.started.size() > 1 || (walk.refusal && !walk.started.empty());
    // Overrides the outcome a refused part may have set above, since the installation would stop
    // here before it came to that part.
    if (noBackup) return end(AttemptOutcome::NotStarted, CheckTextFor(CheckText::BackupRequired, m_language));
    if (!backupProblem.empty())
      return end(AttemptOutcome::NotStarted,
                 CheckTextFor(CheckText::BackupUnusable, m_language, {backup, backupProblem}));
    return c;
  }

 private:
  StartRefusal RefusalFacts(PartCheck check, const TerminalFacts& terminal, size_t part) const {
    StartRefusal r;
    r.check = check;
    // Counts from one for the reader: index 1 of three parts becomes "2/3".
    r.part = std::to_string(part + 1) + "/" + std::to_string(m_facts.parts.size());
    r.terminalModel = terminal.model;
    r.packageType = m_facts.terminalType;
    r.firmware = Version(terminal.firmware);
    r.loader = Version(terminal.loader);
    r.firmwareListed = m_facts.firmwareSupported;
    r.loaderListed = m_facts.bootloaderSupported;
    r.deviceNumber = terminal.deviceNumber;
    // The device number comes from the firmware part whichever part is refused. Without a firmware
    // part, or with a header that cannot be read, the field keeps its default.
    if (const std::optional<size_t> firmware = FirmwareIndex(m_facts)) {
      PartHeaderInfo header;
      const PartFacts& f = m_facts.parts[*firmware];
      if (ReadPartHeader(f.data, f.length, &header) == 0) r.fileDeviceNumber = header.deviceNumber;
    }
    return r;
  }

  const CheckRequest& m_request;
  DeviceLibrary& m_library;
  Language m_language;
  PpuPackage m_package;
  PackageFacts m_facts;
};

// Uses each line's `part` as an index into the facts, so both must come from the same package.
// `reason` is left out when empty, as it is for a terminal that passes.
Json CheckJson(const TerminalCheck& c, const PackageFacts& facts) {
  Json parts = Json::array();
  for (const PartLine& p : c.parts)
    parts.push_back({{"part", p.part + 1},
                     {"name", facts.parts[p.part].name},
                     {"type", facts.parts[p.part].type},
                     {"verdict", p.verdict},
                     {"checkedAgainst", p.checkedAgainst}});
  Json event = {{"event", "check"},       {"time", EventTimeStamp()}, {"part", nullptr},
                {"phase", "start"},       {"terminal", c.id},         {"product", c.product},
                {"firmware", c.firmware}, {"loader", c.loader},       {"parts", parts},
                {"backup", c.backup},     {"outcome", c.outcome},     {"exitCode", c.exitCode}};
  if (!c.reason.empty()) event["reason"] = c.reason;
  return event;
}

// One line of the text output, wrapped to the terminal's width when it goes to one.
void Say(std::FILE* out, const std::string& text) {
  // Measured at the first call and kept for the rest of the process, so later calls use the width
  // found for the first stream. Zero stands for output that does not go to a terminal.
  static const size_t width =
      ::isatty(::fileno(out)) ? static_cast<size_t>(TerminalSizeOf(::fileno(out)).columns) : 0;
  if (width < 20) {
    std::fprintf(out, "%s\n", text.c_str());
    return;
  }
  // The indentation is taken off before wrapping and put back in front, as WrapWords gets it only
  // as a number. A text of blanks alone prints nothing on this path.
  const size_t lead = text.find_first_not_of(' ');
  if (lead == std::string::npos) return;
  std::fputs((text.substr(0, lead) + texts::WrapWords(text.substr(lead), lead, lead + 4, width - 1)).c_str(),
             out);
}

void PrintCheck(const TerminalCheck& c, const PackageFacts& facts, Language language, std::FILE* out) {
  Say(out, CheckTextFor(CheckText::Heading, language,
                        {c.id, c.product.empty() ? "-" : c.product, c.firmware, c.loader}));
  const std::string count = std::to_string(facts.parts.size());
  for (const PartLine& p : c.parts)
    Say(out, CheckTextFor(CheckText::PartLine, language,
                          {std::to_string(p.part + 1), count, facts.parts[p.part].name,
                           facts.parts[p.part].type, p.text}));
  if (!c.product.empty()) {
    // Null must be tested first, because get<bool>() throws on a null value.
    const CheckText backup = c.backup.is_null()     ? CheckText::BackupUnknown
                             : c.backup.get<bool>() ? CheckText::BackupYes
                                                    : CheckText::BackupNo;
    Say(out, CheckTextFor(backup, language));
  }
  if (c.exitCode == 0)
    Say(out, CheckTextFor(CheckText::TerminalWould, language));
  else
    Say(out, CheckTextFor(CheckText::TerminalWouldNot, language,
                          {std::to_string(c.exitCode), CliOutcomeText(c.outcome, language), c.reason}));
}

// Letter case is ignored, and the first match wins. The pointer leads into `attached`, so the
// vector must stay unchanged while it is in use.
const AttachedTerminal* Find(const std::vector<AttachedTerminal>& attached, const std::string& id) {
  for (const AttachedTerminal& t : attached)
    if (strcasecmp(t.id.c_str(), id.c_str()) == 0) return &t;
  return nullptr;
}

}  // namespace

int RunCheck(const CheckRequest& request, DeviceLibrary& library, const WizardSettings& settings,
             Language language, std::FILE* out, std::FILE* err) {
  Checker checker(request, library, language);
  // Every way out of RunCheck passes through here, so the output always closes with a result or
  // summary. In JSON mode the reason is part of the object; in text mode it goes to `err`, apart
  // from the summary.
  auto result = [&](int code, const std::string& outcome, const std::string& reason, int fit, int of) {
    if (request.json) {
      Json event = {{"event", "result"},
                    {"outcome", outcome},
                    {"exitCode", code},
                    {"wouldInstall", fit},
                    {"terminals", of}};
      if (!reason.empty()) event["reason"] = reason;
      std::fprintf(out, "%s\n", event.dump().c_str());
    } else {
      if (!reason.empty()) std::fprintf(err, "zozi-upgrade: %s\n", reason.c_str());
      Say(out, CheckTextFor(CheckText::Summary, language,
                            {std::to_string(fit), std::to_string(of), std::to_string(code)}));
    }
    std::fflush(out);
    return code;
  };

  std::string outcome, reason;
  if (const int code = checker.LoadPackage(&outcome, &reason); code != 0)
    return result(code, outcome, reason, 0, 0);
  if (!request.json)
    Say(out, CheckTextFor(CheckText::PackageLine, language,
                          {PathNamePart(request.package), std::to_string(checker.Facts().parts.size())}));

  // Taken once, so all terminals are judged by the same look at the bus, and the pointers from
  // Find stay valid through the loop.
  const std::vector<AttachedTerminal> attached = AttachedTerminals(library, settings);
  std::vector<std::string> ids = request.devices;
  if (request.all) {
    for (const AttachedTerminal& t : attached) {
      // As the installation does: a terminal in DFU mode is named and left alone.
      if (t.mode != "run-time") {
        if (!request.json)
          std::fprintf(err, "zozi-upgrade: %s\n", CheckTextFor(CheckText::DfuMode, language, {t.id}).c_str());
        continue;
      }
      // An empty model admits every terminal in run-time mode; otherwise the model must match
      // exactly.
      if (request.model.empty() || t.model == request.model) ids.push_back(t.id);
    }
    if (ids.empty())
      return result(ExitCodeOf(AttemptOutcome::NoTerminal), OutcomeWord(AttemptOutcome::NoTerminal),
                    CheckTextFor(CheckText::NoneForAll, language), 0, 0);
  }
  // With more than one terminal the backup path is turned into one for each ID, as a single file
  // could not hold the backup of each. A lone terminal gets the path as it was given.
  const bool several = ids.size() > 1;
  std::vector<TerminalReport> reports;
  int fit = 0;
  bool assumed = false;  // a later part was checked against versions still to come
  for (const std::string& id : ids) {
    const std::string backup = request.backup.empty() ? ""
                               : several              ? BackupFileFor(request.backup, id)
                                                      : request.backup;
    const TerminalCheck c = checker.Check(Find(attached, id), id, backup);
    if (request.json)
      std::fprintf(out, "%s\n", CheckJson(c, checker.Facts()).dump().c_str());
    else
      PrintCheck(c, checker.Facts(), language, out);
    if (c.exitCode == 0) ++fit;
    assumed = assumed || c.laterPartsAssumed;
    // Only the exit code is filled in; the other fields keep their defaults.
    TerminalReport report;
    report.exitCode = c.exitCode;
    reports.push_back(report);
  }
  // Drops the first two characters of the text, which must therefore have at least two, as substr
  // throws when the start lies past the end.
  if (assumed && !request.json) Say(out, CheckTextFor(CheckText::WouldInstallAfter, language).substr(2));
  const int code = FleetExitCode(reports);
  return result(code, code == 0 ? "would install" : "would not install", "", fit,
                static_cast<int>(ids.size()));
}
