#pragma once
// One installation attempt as values: the terminal and its versions before, the package and
// its digest, each part (started, start code, final status, written), each backup as the
// device library committed it, the versions read back and the outcome. The wizard sets each
// fact where it becomes true; the CLI's lines and JSON, its exit code and the history are
// views of this object and learn nothing from a control's text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class AttemptOutcome {
  Open,            // not decided yet
  Success,         // every part written and verified
  Failed,          // a part failed, or the versions read back differ
  NotVerifiable,   // written, but the terminal could not be read back
  NotStarted,      // a start check or the terminal refused before anything was written
  Refused,         // the package was not accepted
  Interrupted,     // stopped by the user or a signal at a safe point
  Cancelled,       // cancelled before any part was written
  ProgramStopped,  // the program ended while the attempt was open
  TimedOut,        // the terminal stopped answering and the run gave up
  // The ends of a run before it had an attempt to account for.
  Usage,          // the command line asks for something impossible
  NoPackageFile,  // the package file is missing or cannot be read
  NoTerminal,     // no terminal with that ID
  Setup,          // settings, keys or device backend unusable
  TerminalBusy,   // another program is updating the terminal
  NotRecorded,    // installed and verified, but the history could not record it
};

// The word for an outcome, the same in the history, the CLI and its JSON (install/Outcomes.h).
const char* OutcomeWord(AttemptOutcome outcome);

// What the running part is doing, as the wizard follows it.
enum class AttemptPhase { Start, Initialisation, Pin, Upload, Download, Manifestation, Verification };
const char* PhaseWord(AttemptPhase phase);

// Firmware and loader version of a terminal as numbers: three-part (1.2.3) or BCD words.
struct TerminalVersions {
  bool known = false;
  bool threePart = false;
  uint32_t firmware = 0;  // three-part: 0x00AABBCC; BCD: 0xXXYY
  uint32_t loader = 0;
};
// "4.7.0" (three-part) or "4.70" (BCD); empty for 0 (none).
std::string VersionNumberText(uint32_t version, bool threePart);

struct AttemptPart {
  int counter = 0;  // as the wizard counts it, "counter/count"
  int count = 0;
  std::string name;
  bool started = false;  // the request that changes the terminal was made
  std::optional<uint32_t> startCode;
  std::optional<int32_t> finalStatus;
  bool written = false;
  bool closed = false;  // read back and judged; the wizard moves on
  std::string backup;   // the file the library committed; empty: none
};

// The running part's progress as numbers, as the wizard shows it: what is measured (upload,
// download, manifestation), the percentage (-1: none, an upload counts bytes) and the bytes.
struct AttemptProgress {
  AttemptPhase kind = AttemptPhase::Start;
  int percent = -1;
  std::optional<uint64_t> bytes;
};

class InstallAttempt {
 public:
  enum class Change { Opened, PartBegun, Writing, BackupCommitted, PhaseChanged, PartEnded, Ended, Closed };
  using Listener = std::function<void(const InstallAttempt&, Change)>;

  // Listeners hear of every change in the order they were added.
  void AddListener(Listener listener) { m_listeners.push_back(std::move(listener)); }

  // A new attempt on `terminal` with `package`. An attempt still open and never started is
  // dropped; one with a pending outcome is closed first.
  void Open(const std::string& terminalId, const std::string& model, const std::string& product,
            const std::string& packageName);
  void SetPackageDigest(const std::string& sha256) { m_sha256 = sha256; }
  void SetVersionsBefore(const TerminalVersions& versions) { m_before = versions; }
  void SetVersionsAfter(const TerminalVersions& versions) { m_after = versions; }

  void PartBegins(int counter, int count, const std::string& name);
  // Said just before the request that changes the terminal.
  void PartStarting();
  void PartStartCode(uint32_t code);
  void BackupCommitted(const std::string& path);
  void SetPhase(AttemptPhase phase);
  // Set before the wizard shows it; the CLI's lines and events are views of it.
  void SetProgress(const AttemptProgress& progress) { m_progress = progress; }
  void PartEnds(int32_t finalStatus);
  void PartClosed();

  // The outcome, with the code and the reason behind it. A decided outcome stays unless
  // it was `pending` (the terminal may still be read back and verify it).
  void End(AttemptOutcome outcome, const std::string& code = {}, const std::string& reason = {},
           bool pending = false);
  // The wizard or the program ends: an open attempt ends with `outcome`, a pending one
  // with its own; listeners hear Closed once.
  void Close(AttemptOutcome outcome);
  // The outcome the wizard's end gives an attempt still open: not verifiable while the last
  // part awaits its read-back, interrupted after a written part, cancelled before any.
  AttemptOutcome OutcomeIfStoppedNow() const;

  bool IsOpen() const { return !m_id.empty() && !m_closed; }
  bool Started() const;  // a request that changes the terminal was made
  bool Ended() const { return m_outcome != AttemptOutcome::Open; }
  bool Pending() const { return m_pending; }
  // The last part is written and judged and another part is to come.
  bool AwaitsNextPart() const;
  int PartsWritten() const;

  const std::string& Id() const { return m_id; }
  const std::string& Time() const { return m_time; }
  const std::string& TerminalId() const { return m_terminal; }
  const std::string& Model() const { return m_model; }
  const std::string& Product() const { return m_product; }
  const std::string& PackageName() const { return m_package; }
  const std::string& PackageDigest() const { return m_sha256; }
  const TerminalVersions& VersionsBefore() const { return m_before; }
  const TerminalVersions& VersionsAfter() const { return m_after; }
  const std::vector<AttemptPart>& Parts() const { return m_parts; }
  std::vector<std::string> Backups() const;
  AttemptOutcome Outcome() const { return m_outcome; }
  const std::string& Code() const { return m_code; }
  const std::string& Reason() const { return m_reason; }
  AttemptPhase Phase() const { return m_phase; }
  const AttemptProgress& Progress() const { return m_progress; }
  // "2/3": the part begun last, else the first to come; empty before a package was accepted.
  std::string PartText() const;
  void SetPartCount(int first, int count);

 private:
  void Tell(Change change);

  std::vector<Listener> m_listeners;
  std::string m_id;
  std::string m_time;
  std::string m_terminal;
  std::string m_model;
  std::string m_product;
  std::string m_package;
  std::string m_sha256;
  TerminalVersions m_before;
  TerminalVersions m_after;
  std::vector<AttemptPart> m_parts;
  int m_firstCounter = 0;
  int m_partCount = 0;
  AttemptOutcome m_outcome = AttemptOutcome::Open;
  std::string m_code;
  std::string m_reason;
  bool m_pending = false;
  bool m_closed = false;
  AttemptPhase m_phase = AttemptPhase::Start;
  AttemptProgress m_progress;
};

// A new attempt id: 16 random hexadecimal digits.
std::string NewAttemptId();
