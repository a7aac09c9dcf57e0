#include "install/InstallAttempt.h"

#include <sys/random.h>

#include <cstdio>

#include "install/InstallHistory.h"

const char* PhaseWord(AttemptPhase phase) {
  switch (phase) {
    case AttemptPhase::Start: return "start";
    case AttemptPhase::Initialisation: return "initialisation";
    case AttemptPhase::Pin: return "pin";
    case AttemptPhase::Upload: return "upload";
    case AttemptPhase::Download: return "download";
    case AttemptPhase::Manifestation: return "manifestation";
    case AttemptPhase::Verification: return "verification";
  }
  return "start";
}

// Three-part versions take one byte per number: 0x00040700 gives "4.7.0". BCD words are printed in
// hexadecimal because each hex digit is a decimal digit: 0x0470 gives "4.70". The two-digit minor
// keeps its leading zero, so 0x0405 gives "4.05".
std::string VersionNumberText(uint32_t version, bool threePart) {
  if (version == 0) return {};
  char text[32];
  if (threePart)
    std::snprintf(text, sizeof text, "%u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
  else
    std::snprintf(text, sizeof text, "%x.%.2x", (version >> 8) & 0xFF, version & 0xFF);
  return text;
}

std::string NewAttemptId() {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without randomness the time and the process still tell attempts apart.
    const auto now = static_cast<unsigned long long>(time(nullptr));
    // The lowest eight bits go into byte 0, so the part of the clock that changes fastest stands
    // at the front of the id.
    for (size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = static_cast<unsigned char>((now ^ getpid()) >> (8 * i));
  }
  std::string id;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    id += hex;
  }
  return id;
}

// Listeners run inside the call that made the change, so that method returns only after the last
// of them has.
void InstallAttempt::Tell(Change change) {
  for (const Listener& listener : m_listeners) listener(*this, change);
}

void InstallAttempt::Open(const std::string& terminalId, const std::string& model, const std::string& product,
                          const std::string& packageName) {
  // Must come before the resets below: listeners hear the old attempt close while its id, parts
  // and outcome are still in place. An attempt that was already ended keeps its own outcome, since
  // Close applies the given one only to an undecided attempt.
  if (IsOpen() && Started()) Close(OutcomeIfStoppedNow());
  m_id = NewAttemptId();
  m_time = UtcTimeText();
  m_terminal = terminalId;
  m_model = model;
  m_product = product;
  m_package = packageName;
  // Digest, versions and part counts start empty here, so their setters have to be called after
  // Open.
  m_sha256.clear();
  m_before = {};
  m_after = {};
  m_parts.clear();
  m_firstCounter = m_partCount = 0;
  m_outcome = AttemptOutcome::Open;
  m_code.clear();
  m_reason.clear();
  m_pending = false;
  m_closed = false;
  m_phase = AttemptPhase::Start;
  Tell(Change::Opened);
}

void InstallAttempt::SetPartCount(int first, int count) {
  m_firstCounter = first;
  m_partCount = count;
}

void InstallAttempt::PartBegins(int counter, int count, const std::string& name) {
  if (!IsOpen()) return;
  AttemptPart part;
  part.counter = counter;
  part.count = count;
  part.name = name;
  m_parts.push_back(part);
  m_phase = AttemptPhase::Start;
  Tell(Change::PartBegun);
}

void InstallAttempt::PartStarting() {
  if (!IsOpen() || m_parts.empty()) return;
  m_parts.back().started = true;
  m_phase = AttemptPhase::Initialisation;
  // Every part's request is news to the history: its record shows the part in progress.
  Tell(Change::Writing);
  Tell(Change::PhaseChanged);
}

void InstallAttempt::PartStartCode(uint32_t code) {
  if (IsOpen() && !m_parts.empty()) m_parts.back().startCode = code;
}

void InstallAttempt::BackupCommitted(const std::string& path) {
  // A repeated report of the same path is dropped, so listeners hear of it once. A different path
  // replaces the one stored for this part.
  if (!IsOpen() || m_parts.empty() || path.empty() || m_parts.back().backup == path) return;
  m_parts.back().backup = path;
  Tell(Change::BackupCommitted);
}

void InstallAttempt::SetPhase(AttemptPhase phase) {
  if (!IsOpen() || phase == m_phase) return;
  m_phase = phase;
  Tell(Change::PhaseChanged);
}

void InstallAttempt::PartEnds(int32_t finalStatus) {
  if (!IsOpen() || m_parts.empty()) return;
  // Status and written flag are stored before the phase changes, because SetPhase already calls
  // listeners. They hear PhaseChanged first, then PartEnded.
  m_parts.back().finalStatus = finalStatus;
  m_parts.back().written = finalStatus == 0;
  SetPhase(AttemptPhase::Verification);
  Tell(Change::PartEnded);
}

// Tells listeners nothing, but OutcomeIfStoppedNow and AwaitsNextPart both depend on this flag.
void InstallAttempt::PartClosed() {
  if (IsOpen() && !m_parts.empty()) m_parts.back().closed = true;
}

void InstallAttempt::End(AttemptOutcome outcome, const std::string& code, const std::string& reason,
                         bool pending) {
  if (!IsOpen() || outcome == AttemptOutcome::Open) return;
  // A pending NotVerifiable can still become Success; a Success that is not pending ignores a
  // later Failed.
  if (Ended() && !m_pending) return;
  m_outcome = outcome;
  m_code = code;
  m_reason = reason;
  m_pending = pending;
  Tell(Change::Ended);
}

void InstallAttempt::Close(AttemptOutcome outcome) {
  if (!IsOpen()) return;
  if (!Ended() && m_parts.empty()) {
    // Left before any part began: nothing happened that needs telling.
    m_closed = true;
    return;
  }
  // An undecided attempt gives listeners two calls, Ended and then Closed; a decided one gives
  // only Closed. By the second call IsOpen() is already false, so a repeated Close returns at the
  // top.
  if (!Ended()) End(outcome, "0");
  m_pending = false;
  m_closed = true;
  Tell(Change::Closed);
}

AttemptOutcome InstallAttempt::OutcomeIfStoppedNow() const {
  if (PartsWritten() == 0) return Started() ? AttemptOutcome::Interrupted : AttemptOutcome::Cancelled;
  // back() is valid here because at least one written part exists.
  const AttemptPart& last = m_parts.back();
  const bool lastPart = last.counter >= last.count;
  // With part 2/2 written but not yet read back the result is NotVerifiable. With 1/2 written it
  // is Interrupted, because 1 is below 2 and a part is still to come.
  if (last.written && !last.closed && lastPart) return AttemptOutcome::NotVerifiable;
  return AttemptOutcome::Interrupted;
}

bool InstallAttempt::Started() const {
  for (const AttemptPart& part : m_parts)
    if (part.started) return true;
  return false;
}

bool InstallAttempt::AwaitsNextPart() const {
  if (!IsOpen() || Ended() || m_parts.empty()) return false;
  const AttemptPart& last = m_parts.back();
  // True for part 1/2 once it is written and closed; false for 2/2, or while the read-back of 1/2
  // is outstanding.
  return last.written && last.closed && last.counter < last.count;
}

int InstallAttempt::PartsWritten() const {
  int written = 0;
  for (const AttemptPart& part : m_parts) written += part.written ? 1 : 0;
  return written;
}

std::vector<std::string> InstallAttempt::Backups() const {
  std::vector<std::string> backups;
  for (const AttemptPart& part : m_parts)
    if (!part.backup.empty()) backups.push_back(part.backup);
  return backups;
}

std::string InstallAttempt::PartText() const {
  if (m_id.empty()) return {};
  // A begun part takes precedence over the announced count. After SetPartCount(1, 3) the text is
  // "1/3" until PartBegins supplies its own numbers.
  if (!m_parts.empty())
    return std::to_string(m_parts.back().counter) + "/" + std::to_string(m_parts.back().count);
  if (m_partCount == 0) return {};
  return std::to_string(m_firstCounter) + "/" + std::to_string(m_partCount);
}
