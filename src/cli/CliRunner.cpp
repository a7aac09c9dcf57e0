#include "cli/CliRunner.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

#include "cli/CliGuard.h"
#include "cli/CliWording.h"
#include "device/RecordingDeviceLibrary.h"
#include "device/TerminalIdentity.h"
#include "device/TerminalReset.h"
#include "install/InstallHistory.h"
#include "install/VersionNumbers.h"
#include "texts/HostTexts.h"
#include "texts/PackageRefusal.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

// The longest waits of a terminal and its host, from which the run's bounds follow.
constexpr uint64_t kHostBusyLimitMs = 120000;  // a terminal busy in one phase (USB host)
constexpr uint64_t kReenumerationMs = 30000;   // a terminal re-appearing after a mode switch
constexpr uint64_t kPinEntryMs = 600000;       // the terminal's PIN timeout of 10 minutes
constexpr uint64_t kReadBackMs = 90000;        // the wizard's re-checks after 30 and 60 s
constexpr const char* kPackageRefusedPrefix = "package refused";
constexpr const char* kNothingWritten = "interrupted before the terminal was written; nothing was changed.";
// Next pressed this often for one part without a start: the wizard is not moving on.
constexpr int kMaxNextPerPart = 3;

// The exit code of an attempt's outcome.
int FindRow(const MemoryDialogHost& host, const std::string& id) {
  for (int row = 0; row < host.ListRowCount(); ++row)
    if (strcasecmp(host.ListCell(row, 2).c_str(), id.c_str()) == 0) return row;
  return -1;
}

// The library seen by the wizard: every call is reported, and the guard hears of a start
// before the terminal is touched.
class CliLibrary : public RecordingDeviceLibrary {
 public:
  CliLibrary(DeviceLibrary& inner, Sink sink, std::function<bool()> beforeStart)
      : RecordingDeviceLibrary(inner, std::move(sink)), m_beforeStart(std::move(beforeStart)) {}
  uint32_t RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength, const PpuEntry* entry,
                                    const char* backupPath) override {
    // Refused only while the watchdog ends the process: the terminal stays untouched.
    if (!m_beforeStart()) return UPG_ERR_HOST;
    return RecordingDeviceLibrary::RAVDeviceFirmwareUpgrade(deviceId, idLength, entry, backupPath);
  }

 private:
  std::function<bool()> m_beforeStart;
};

class CliRun {
 public:
  CliRun(const CliOptions& options, DeviceLibrary& inner, const Clock& clock, const WizardSettings& settings,
         const CliIo& io)
      : m_options(options),
        m_clock(clock),
        m_io(io),
        m_host(clock, options.json, io.out, io.err),
        m_guard(io.bounds.callMs, ::fileno(options.json ? io.out : io.err), GuardLines(), io.watchdog),
        m_library(
            inner, [this](const LibraryCall& call) { OnCall(call); },
            [this] { return m_guard.BeginWriting(); }),
        m_dlg(m_host, m_library, settings) {
    if (io.wait) m_host.SetWait(io.wait);
    if (io.columns > 0) m_host.SetTerminalColumns(io.columns);
    m_host.SetQuiet(options.quiet);
    m_host.SetHeartbeat([this] { m_guard.Beat(); });
    m_host.Attach(&m_dlg, &m_library.Events());
    m_host.SetFacts([this] { return m_dlg.m_attempt.PartText(); },
                    [this] { return std::string(PhaseWord(m_dlg.m_attempt.Phase())); });
    m_dlg.m_attempt.AddListener(
        [this](const InstallAttempt& attempt, InstallAttempt::Change change) { OnAttempt(attempt, change); });
  }

  int Run();

 private:
  CliGuard::Lines GuardLines();
  void OnCall(const LibraryCall& call);
  void OnAttempt(const InstallAttempt& attempt, InstallAttempt::Change change);
  // Ends the run with `outcome`: its word and exit code come from the outcome table. An
  // attempt still open takes the outcome when `decides` (the run decided it: a time limit, an
  // interrupt, a wizard that does not move on).
  int Finish(AttemptOutcome outcome, const std::string& reason = {}, bool decides = false);
  int FinishWithAttempt();
  int ChooseTerminal();
  // Exit 10 with the message when another program is updating the terminal (always after a
  // start the lock refused); -1 when it is free.
  // `record`: no attempt has recorded the refusal yet.
  int RefuseIfBusy(const std::string& id, bool refusedAtStart = false, bool record = false);
  int ChoosePackage();
  int FollowParts();
  bool Ended() const;
  bool WaitsForNext() const;
  bool Interrupted() const { return m_guard.Interrupts() > m_interruptsSeen; }
  // The wizard follows a running transfer (its status polling runs).
  bool Transferring() const { return m_host.HasTimer(ctl::kTimerStatus); }
  bool Stalled() const;
  std::string ResetHint() const {
    return "If the terminal stays in DFU mode, zozi-upgrade --cli --reset-terminal " + m_options.device +
           " returns it to run-time mode.";
  }
  // The attempt's reason (English, as the history keeps it) in the run's language.
  std::string Localized(const std::string& reason) const;
  std::string PartsDone() {
    m_dlg.m_stopFacts = StopFacts{m_dlg.m_attempt.PartsWritten(), m_dlg.m_partCount, {}};
    return StopText(*m_dlg.m_stopFacts, texts::Language::English);
  }

  const CliOptions& m_options;
  const Clock& m_clock;
  const CliIo& m_io;
  CliHost m_host;
  CliGuard m_guard;
  CliLibrary m_library;
  ZOZIUpgradeDlg m_dlg;
  int m_starts = 0;
  std::tuple<uint32_t, uint32_t, uint32_t, int32_t> m_lastStatus{~0u, ~0u, ~0u, 0};
  uint64_t m_lastChangeMs = 0;
  uint64_t m_partDeadlineMs = 0;
  int m_interruptsSeen = 0;
  bool m_stopRequested = false;
};

CliGuard::Lines CliRun::GuardLines() {
  auto line = [this](const std::string& text, AttemptOutcome outcome) {
    if (!m_options.json) return "zozi-upgrade: " + text;
    // Built without the host: the main thread may be inside it.
    return nlohmann::json({{"event", "result"},
                           {"outcome", OutcomeWord(outcome)},
                           {"exitCode", ExitCodeOf(outcome)},
                           {"text", text}})
        .dump();
  };
  return {[line] { return line(kNothingWritten, AttemptOutcome::Interrupted); },
          [this, line] {
            return line("the terminal library has not answered for " +
                            std::to_string(m_io.bounds.callMs / 1000) + " s; giving up. " + ResetHint(),
                        AttemptOutcome::TimedOut);
          }};
}

void CliRun::OnCall(const LibraryCall& call) {
  m_guard.Beat();
  const uint64_t now = m_clock.NowMs();
  if (call.name == "RAVDeviceFirmwareUpgrade" && call.result == 0) {
    ++m_starts;
    m_lastChangeMs = now;
    m_partDeadlineMs = now + m_io.bounds.partMs;
    m_lastStatus = {~0u, ~0u, ~0u, 0};
  } else if (call.name == "GetUpgradeStatus") {
    // Any change of what the terminal reports counts as progress for the time limits.
    const auto key = std::make_tuple(call.out.value("bytes", 0u), call.out.value("percent", 0u),
                                     call.out.value("phase", 0u), call.out.value("status", 0));
    if (key != m_lastStatus) {
      m_lastStatus = key;
      m_lastChangeMs = now;
    }
    return;  // polled every few milliseconds: the progress events tell what changed
  }
  if (!m_options.json) return;
  nlohmann::json args = call.args;
  if (args.contains("name")) {
    // The terminal by its ID and bus path, not by the interface path of the notification.
    const TerminalLocation where = m_library.Events().Locate(args["name"].get<std::string>());
    args.erase("name");
    args["terminal"] = where.id.empty() ? nlohmann::json(nullptr) : nlohmann::json(where.id);
    args["bus"] = where.busPath.empty() ? nlohmann::json(nullptr) : nlohmann::json(where.busPath);
  }
  m_host.Emit({{"event", "call"}, {"name", call.name}, {"args", args}, {"result", HexText(call.result)}});
}

// A part begins: its line. Each part's backup has its own file (the chosen one, then free
// names beside it), announced once the library says it is complete: the technician learns
// where the image taken before each part went, and only of files that exist.
void CliRun::OnAttempt(const InstallAttempt& attempt, InstallAttempt::Change change) {
  if (change == InstallAttempt::Change::PartBegun) {
    m_host.AnnouncePart();
  } else if (change == InstallAttempt::Change::BackupCommitted) {
    const std::string& file = attempt.Parts().back().backup;
    if (m_options.json)
      m_host.Emit({{"event", "backup"}, {"file", file}});
    else
      m_host.Say(CliLabelText(CliLabel::BackupBeforePart, m_host.Language()) + " " + attempt.PartText() +
                 ": " + file);
  }
}

int CliRun::Finish(AttemptOutcome decided, const std::string& reason, bool decides) {
  int code = ExitCodeOf(decided);
  std::string outcome = OutcomeWord(decided);
  InstallAttempt& attempt = m_dlg.m_attempt;
  if (decides) attempt.End(decided, std::to_string(code), reason);
  if (m_host.EndResult() == 0) code == kCliSuccess ? m_dlg.OnOK() : m_dlg.OnCancel();
  m_host.SetEnded();
  // A record that could not be written is said, and a success that is not on record is not
  // reported as a plain success.
  const std::string& unrecorded = m_dlg.m_history.LastError();
  if (!unrecorded.empty()) {
    const std::string text = "the installation history could not be written: " + unrecorded;
    if (m_options.json)
      m_host.Emit({{"event", "error"}, {"text", text}});
    else
      m_host.Warn("zozi-upgrade: " + text);
    if (code == kCliSuccess && !m_dlg.UnrecordedOk()) {
      code = ExitCodeOf(AttemptOutcome::NotRecorded);
      outcome = OutcomeWord(AttemptOutcome::NotRecorded);
    }
  }
  std::string why = reason;
  if (why.empty() && code != kCliSuccess) why = attempt.Reason();
  if (m_options.json) {
    nlohmann::json event = {{"event", "result"}, {"outcome", outcome}, {"exitCode", code}};
    if (!why.empty()) event["reason"] = why;
    // The refusal's facts beside its English sentence: a reader tells it in its own language.
    if (m_dlg.m_refusalFacts && SaysRefusal(why, *m_dlg.m_refusalFacts))
      event["refusal"] = StartRefusalJson(*m_dlg.m_refusalFacts);
    if (m_dlg.m_stopFacts && SaysStop(why, *m_dlg.m_stopFacts))
      event["stop"] = StopFactsJson(*m_dlg.m_stopFacts);
    const bool known = !attempt.Id().empty();
    event["attempt"] = known ? nlohmann::json(attempt.Id()) : nlohmann::json(nullptr);
    event["terminal"] = known ? attempt.TerminalId() : m_options.device;
    event["versionBefore"] = VersionsJson(attempt.VersionsBefore());
    event["versionAfter"] = VersionsJson(attempt.VersionsAfter());
    event["partsWritten"] = attempt.PartsWritten();
    m_host.Emit(event);
  } else {
    const texts::Language language = m_host.Language();
    const bool known = !attempt.Id().empty();
    const std::string terminal = known ? attempt.TerminalId() : m_options.device;
    if (!why.empty()) m_host.Warn("zozi-upgrade: " + Localized(why));
    if (const std::string next = CliNextStep(code, terminal, language); !next.empty()) m_host.Warn(next);
    CliResultFacts facts{outcome,
                         terminal,
                         VersionNumbersText(VersionsJson(attempt.VersionsBefore())),
                         VersionNumbersText(VersionsJson(attempt.VersionsAfter())),
                         {}};
    for (const auto& part : attempt.Parts())
      if (!part.backup.empty()) facts.backups.push_back(part.backup);
    m_host.SayResult(CliResultLine(facts, language));
  }
  return code;
}

std::string CliRun::Localized(const std::string& reason) const {
  const texts::Language language = m_host.Language();
  if (language == texts::Language::English) return reason;
  if (m_dlg.m_loadRefusal)
    return CliLabelText(CliLabel::PackageRefused, language) + ": " +
           texts::PackageRefusalDetails(*m_dlg.m_loadRefusal, PathNamePart(m_options.package), language);
  if (m_dlg.m_stopFacts) return StopInLanguage(reason, *m_dlg.m_stopFacts, language);
  if (!m_dlg.m_refusalFacts) return reason;
  return texts::ReplaceSentence(RefusalInLanguage(reason, *m_dlg.m_refusalFacts, language),
                                kPackageRefusedPrefix, CliLabelText(CliLabel::PackageRefused, language));
}

// The end of a run that reached the wizard's end: the attempt's outcome says how it went.
int CliRun::FinishWithAttempt() {
  const InstallAttempt& attempt = m_dlg.m_attempt;
  AttemptOutcome outcome = attempt.Ended() ? attempt.Outcome() : AttemptOutcome::Failed;
  if (m_stopRequested && outcome != AttemptOutcome::Success && outcome != AttemptOutcome::Failed)
    outcome = AttemptOutcome::Interrupted;
  const bool ownReason = attempt.Ended() && attempt.Outcome() == outcome && !attempt.Reason().empty();
  const std::string reason = ownReason                                ? attempt.Reason()
                             : outcome == AttemptOutcome::Interrupted ? PartsDone()
                             : attempt.Ended()                        ? attempt.Reason()
                                                                      : "the wizard ended without a result";
  return Finish(outcome, reason, true);
}

int CliRun::Run() {
  struct stat st {};
  if (!m_options.backup.empty() && !m_options.replaceBackup && ::lstat(m_options.backup.c_str(), &st) == 0)
    return Finish(AttemptOutcome::Usage,
                  "backup file " + m_options.backup +
                      " exists already and may hold the backup of an earlier installation; choose another "
                      "name, or give --replace-backup to replace it");
  const std::string problem = PackageFileProblem(m_options.package);
  if (!problem.empty())
    return Finish(AttemptOutcome::NoPackageFile, "package file " + m_options.package + ": " + problem);
  m_dlg.OnInitDialog();
  if (m_host.EndResult() != 0)
    return Finish(AttemptOutcome::Cancelled, "the wizard ended at its start", true);
  if (int code = ChooseTerminal(); code >= 0) return code;
  if (int code = ChoosePackage(); code >= 0) return code;
  return FollowParts();
}

int CliRun::ChooseTerminal() {
  // A terminal may take a moment to show up on the bus.
  int row = FindRow(m_host, m_options.device);
  m_host.RunUntil(m_io.bounds.findTerminalMs,
                  [&] { return (row = FindRow(m_host, m_options.device)) >= 0 || Interrupted(); });
  if (Interrupted()) return Finish(AttemptOutcome::Interrupted, kNothingWritten);
  if (row < 0) {
    // Attached, but left out of the list: its DFU loader tells no versions to check against.
    for (const ListedTerminal& t : ListAllTerminals(m_library))
      if (strcasecmp(t.id.c_str(), m_options.device.c_str()) == 0 && DescribesDfuMode(t.description))
        return Finish(AttemptOutcome::NotStarted,
                      "terminal " + t.id + " (" + t.description +
                          ") runs its DFU loader, which tells neither its firmware version nor its device "
                          "number: no package can be checked against it there, so none is installed. " +
                          "zozi-upgrade --cli --reset-terminal " + t.id +
                          " tries to start its firmware; if that fails, contact the maker's service.");
    std::string attached;
    for (int r = 0; r < m_host.ListRowCount(); ++r)
      attached += "\n  " + m_host.ListCell(r, 2) + "  " + m_host.ListCell(r, 1);
    return Finish(AttemptOutcome::NoTerminal,
                  "terminal " + m_options.device + " is not attached. " +
                      (attached.empty() ? "No terminal is attached." : "Attached terminals:" + attached));
  }
  if (int code = RefuseIfBusy(m_host.ListCell(row, 2), false, true); code >= 0) return code;
  m_host.Say(CliLabelText(CliLabel::Terminal, m_host.Language()) + ": " + m_host.ListCell(row, 1) + " (" +
             m_host.ListCell(row, 2) + ")");
  m_host.SelectRow(row);
  m_dlg.OnDeviceListItemChanged(true);
  m_dlg.OnNext();
  // Another program may take the terminal between the look above and Next: the wizard then
  // stays on the terminal page, and the run ends as busy, not as a start that failed.
  if (m_dlg.m_step == 0) return RefuseIfBusy(m_host.ListCell(row, 2), true);
  return -1;
}

int CliRun::RefuseIfBusy(const std::string& id, bool refusedAtStart, bool record) {
  char deviceId[kDeviceIdLength + 1] = {};
  id.copy(deviceId, kDeviceIdLength);
  std::optional<int> holder = m_library.TerminalBusyBy(deviceId, kDeviceIdLength);
  if (!holder && !refusedAtStart) return -1;
  if (!holder) holder = m_library.LockRefusedBy();  // it has ended since it refused the lock
  const std::string text =
      texts::TerminalBusyText(texts::LanguageFromOffset(m_dlg.m_langOffset), UpperCopy(id),
                              holder.value_or(0), m_library.TerminalBusyUser());
  if (record) {
    m_dlg.m_deviceId.fill('\0');
    UpperCopy(id).copy(m_dlg.m_deviceId.data(), kDeviceIdLength);
    m_dlg.RecordRefusalBeforeStart(HexText(UPG_ERR_TERMINAL_BUSY),
                                   texts::TerminalBusyText(texts::Language::English, UpperCopy(id),
                                                           holder.value_or(0), m_library.TerminalBusyUser()),
                                   PathNamePart(m_options.package));
  }
  return Finish(AttemptOutcome::TerminalBusy, text);
}

int CliRun::ChoosePackage() {
  // The package page: the file the user named, as if chosen with Search.
  m_host.ComboAdd(ctl::kPackageCombo, m_options.package);
  m_host.ComboSelect(ctl::kPackageCombo, m_host.ComboCount(ctl::kPackageCombo) - 1);
  m_dlg.OnPackageSelChange();
  // A technician who asked for a rollback image does not get an installation without one:
  // a terminal that cannot give one is refused before its first part is started.
  m_dlg.m_backupRequired = !m_options.backup.empty() && !m_options.noBackupOk;
  m_dlg.OnNext();
  const InstallAttempt& attempt = m_dlg.m_attempt;
  if (attempt.Outcome() == AttemptOutcome::Refused)
    return Finish(AttemptOutcome::Refused, std::string(kPackageRefusedPrefix) + ": " + attempt.Reason());
  // The backup page appears only when the terminal can upload its firmware.
  if (m_dlg.m_step == 2 && m_host.IsVisible(ctl::kBackupCheck)) {
    if (!m_options.backup.empty()) {
      m_host.SetChecked(ctl::kBackupCheck, true);
      m_dlg.OnBackupCheck();
      m_host.ComboAdd(ctl::kBackupCombo, m_options.backup);
      m_host.ComboSelect(ctl::kBackupCombo, m_host.ComboCount(ctl::kBackupCombo) - 1);
      m_dlg.OnBackupSelChange();
    }
    if (Interrupted()) return Finish(AttemptOutcome::Interrupted, kNothingWritten);
    m_dlg.OnNext();
  } else if (m_dlg.m_backupRequired && m_dlg.m_step == 2 && m_dlg.m_dfuAttributes == 0 && m_starts == 0) {
    const std::string reason = "terminal " + m_options.device +
                               " cannot upload its firmware, so no backup can be made; --no-backup-ok "
                               "installs without one";
    m_dlg.RecordRefusalBeforeStart(std::to_string(ExitCodeOf(AttemptOutcome::NotStarted)), reason,
                                   PathNamePart(m_options.package));
    return Finish(AttemptOutcome::NotStarted, reason, true);
  } else if (!m_options.backup.empty()) {
    m_host.Say(CliLabelText(CliLabel::NoBackupPossible, m_host.Language()));
  }
  // The checks and the start run within Next; a refused start has shown its message.
  // The start found the terminal held by another program (its lock, or the checks read it
  // in the middle of that program's change).
  if (m_starts == 0 && !attempt.Parts().empty() && attempt.Parts().back().startCode == UPG_ERR_TERMINAL_BUSY)
    return RefuseIfBusy(m_options.device, true);
  // No lock, no write: the reason says what to set up.
  if (m_starts == 0 && !attempt.Parts().empty() &&
      attempt.Parts().back().startCode == UPG_ERR_LOCK_UNAVAILABLE)
    return Finish(AttemptOutcome::Setup, m_library.LockProblem());
  if (m_starts == 0 && !attempt.Parts().empty() && attempt.Parts().back().startCode == UPG_ERR_NOT_RECORDED)
    return Finish(AttemptOutcome::Setup, m_dlg.UnrecordedText(texts::Language::English));
  if (m_starts == 0 && Interrupted()) return Finish(AttemptOutcome::Interrupted, kNothingWritten);
  if (m_starts == 0) {
    const std::string reason = attempt.Ended() ? attempt.Reason()
                               : !m_dlg.m_backupRefusal.empty()
                                   ? m_dlg.m_backupRefusal
                                   : std::string("the wizard did not start the installation");
    return Finish(AttemptOutcome::NotStarted, reason, true);
  }
  return -1;
}

// A further part waits on the backup page for Next, which a user can press once it is enabled.
bool CliRun::WaitsForNext() const {
  return m_host.EndResult() == 0 && !m_host.HasTimers() && m_dlg.m_attempt.AwaitsNextPart() &&
         m_host.IsVisible(ctl::kNext) && m_host.IsEnabled(ctl::kNext);
}

// The attempt has its outcome, or the wizard has ended.
bool CliRun::Ended() const {
  if (m_host.EndResult() != 0) return true;
  return !m_host.HasTimers() && m_dlg.m_attempt.Ended();
}

bool CliRun::Stalled() const {
  if (!Transferring()) return false;
  const bool pin = m_dlg.m_attempt.Phase() == AttemptPhase::Pin;
  const uint64_t limit = pin ? m_io.bounds.pinMs : m_io.bounds.progressMs;
  const uint64_t now = m_clock.NowMs();
  return now > m_lastChangeMs + limit || now > m_partDeadlineMs;
}

int CliRun::FollowParts() {
  int presses = 0;
  int startsSeen = m_starts;
  for (;;) {
    m_host.RunUntil(UINT64_MAX / 2, [&] { return Ended() || WaitsForNext() || Interrupted() || Stalled(); });
    if (m_starts != startsSeen) startsSeen = m_starts, presses = 0;
    // An attempt that has its outcome keeps it: a stop that comes with or after its end
    // changes nothing the screen and the history have been told.
    if (Ended()) break;
    if (Interrupted()) {
      m_interruptsSeen = m_guard.Interrupts();
      if (m_dlg.m_attempt.Ended() && !m_dlg.m_attempt.Pending()) break;
      if (!Transferring()) return Finish(AttemptOutcome::Interrupted, PartsDone(), true);
      // Nothing changed on the terminal yet: stop now and have it run its firmware again.
      if (m_dlg.AbortUntouchedPart()) {
        m_host.Warn(std::exchange(m_stopRequested, true)
                        ? "zozi-upgrade: still returning the terminal to run-time mode."
                        : "zozi-upgrade: interrupted before part " + m_host.PartText() +
                              " changed the terminal (" + m_host.Phase() +
                              "): the transfer is stopped and the terminal returned to run-time mode.");
        continue;
      }
      m_host.Warn(
          m_stopRequested
              ? "zozi-upgrade: still writing part " + m_host.PartText() + "; the run stops once it has ended."
              : "zozi-upgrade: interrupted while part " + m_host.PartText() +
                    " is written to the terminal (" + m_host.Phase() +
                    "). Stopping now could leave the terminal unusable: the run stops once this part has "
                    "ended, and no further part is installed.");
      m_stopRequested = true;
      m_dlg.m_stopAfterPart = true;
      continue;
    }
    if (Stalled()) {
      const bool pin = m_dlg.m_attempt.Phase() == AttemptPhase::Pin;
      const uint64_t seconds = (m_clock.NowMs() - m_lastChangeMs) / 1000;
      return Finish(AttemptOutcome::TimedOut,
                    "part " + m_host.PartText() + ": the terminal has shown no progress for " +
                        std::to_string(seconds) + " s (" + m_host.Phase() +
                        (pin ? ", waiting for the PIN" : "") + "); giving up. " + ResetHint(),
                    true);
    }
    if (WaitsForNext()) {
      if (m_stopRequested) return Finish(AttemptOutcome::Interrupted, PartsDone(), true);
      if (++presses > kMaxNextPerPart)
        return Finish(AttemptOutcome::Failed, "the wizard does not start the next part", true);
      m_dlg.OnNext();
      continue;
    }
    break;  // ended
  }
  return FinishWithAttempt();
}

}  // namespace

std::string PackageFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return {};
}

CliBounds DefaultCliBounds() {
  CliBounds b{};
  b.findTerminalMs = 3000;
  b.progressMs = kHostBusyLimitMs + kReenumerationMs;
  b.pinMs = kPinEntryMs + kReenumerationMs;
  b.partMs = 2 * kReenumerationMs + kPinEntryMs + 3 * kHostBusyLimitMs + kReadBackMs;
  b.callMs = kHostBusyLimitMs + kReenumerationMs;
  return b;
}

int RunCli(const CliOptions& options, DeviceLibrary& library, const Clock& clock,
           const WizardSettings& settings, const CliIo& io) {
  CliRun run(options, library, clock, settings, io);
  return run.Run();
}

void PrintCliResultLine(std::FILE* out, AttemptOutcome outcome, const std::string& reason) {
  const nlohmann::json line = {
      {"event", "result"}, {"time", EventTimeStamp()},        {"part", nullptr},
      {"phase", "end"},    {"outcome", OutcomeWord(outcome)}, {"exitCode", ExitCodeOf(outcome)},
      {"reason", reason}};
  std::fputs((line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n").c_str(), out);
  std::fflush(out);
}
