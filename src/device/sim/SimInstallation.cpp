/*
 * Plays one installation against the clock. Without a script the constructor lays out the whole
 * run in advance, as adjoining segments plus timed bus milestones, and polls only look up and
 * interpolate. With a script there are no segments or milestones, and each Poll may move on
 * through the steps. Hold freezes the answer and Abort makes it final; both take precedence over
 * course and script.
 */
#include "device/sim/SimInstallation.h"

#include <algorithm>

#include "device/DeviceLibrary.h"

// The order of the tests matters: success needs ended, as status 0 alone also means running. PIN
// notices are not final and fall through to the phase.
SimDfuState SimDfuStateOf(const SimStatus& s, const SimDfuState& before, bool gone) {
  if (gone) return before;
  if (s.ended && s.status == 0) return {"appIDLE", 0};      // back in its firmware
  if (IsFinalSimStatus(s.status)) return {"dfuERROR", 14};  // errUNKNOWN
  switch (s.phase) {
    case kPhaseUpload: return {"dfuUPLOAD-IDLE", 0};
    case kPhaseDownload: return {s.percent < 100 ? "dfuDNBUSY" : "dfuMANIFEST-SYNC", 0};
    case kPhaseManifest: return {"dfuMANIFEST", 0};
    default: return {"dfuIDLE", 0};
  }
}

bool IsFinalSimStatus(int32_t status) {
  return status != 0 && status != kStatusPinAdjustDisplay && status != kStatusPinWrong;
}

SimInstallation::SimInstallation(const SimTerminalSpec& spec, std::vector<SimStatusStep> script,
                                 uint64_t startMs, uint64_t uploadBytes)
    : m_script(std::move(script)), m_stepStartMs(startMs) {
  if (m_script.empty()) PlanDefault(spec, startMs, uploadBytes);
}

void SimInstallation::PlanDefault(const SimTerminalSpec& spec, uint64_t startMs, uint64_t uploadBytes) {
  const SimTiming& t = spec.timing;
  // The returned reference lasts only until the next push_back, so each segment is filled in
  // before another is added.
  auto add = [this](uint64_t from, uint64_t length, uint32_t phase) -> Segment& {
    Segment s;
    s.startMs = from;
    s.endMs = from + length;
    s.phase = phase;
    m_course.push_back(s);
    return m_course.back();
  };
  auto restart = [this, &t](uint64_t from) {
    m_milestones.push_back({from + t.leaveAfterManifestMs, SimMilestone::LeaveDfu});
    m_milestones.push_back({from + t.leaveAfterManifestMs + t.restartMs, SimMilestone::ArriveRuntime});
  };

  // The terminal detaches into its DFU loader while the library initialises.
  const uint64_t leave = startMs + t.initMs / 3;
  const uint64_t back = leave + t.reenumerateMs;
  m_milestones.push_back({leave, SimMilestone::LeaveRuntime});
  m_milestones.push_back({back, SimMilestone::ArriveDfu});
  // Initialisation lasts until the terminal is back: from start 0 with initMs 3000 and
  // reenumerateMs 4000 it leaves at 1000 and returns at 5000, so the next phase starts at 5000.
  uint64_t at = std::max(startMs + t.initMs, back);
  add(startMs, at - startMs, kPhaseInit);

  for (const SimPinStep& pin : spec.pin) {
    Segment& s = add(at, pin.ms, kPhasePin);
    s.status = pin.status;
    if (IsFinalSimStatus(pin.status)) {
      // The dialogue failed: the installation ends here and the terminal restarts unchanged.
      s.ended = true;
      restart(at);
      return;
    }
    at += pin.ms;
  }

  if (uploadBytes > 0) {
    // Bytes to milliseconds: 500000 bytes at 250000 per second take 2000. The rate must not be
    // zero.
    const uint64_t length = std::max<uint64_t>(1, uploadBytes * 1000 / t.uploadBytesPerS);
    Segment& s = add(at, length, kPhaseUpload);
    s.bytesTo = uploadBytes;
    at += length;
    m_milestones.push_back({at, SimMilestone::BackupDone});
  }

  Segment& download = add(at, t.downloadMs, kPhaseDownload);
  download.percentTo = 100;
  download.bytesFrom = download.bytesTo = uploadBytes;
  at += t.downloadMs;
  m_milestones.push_back({at, SimMilestone::Manifest});
  // The terminal writes the part while the library holds 100 %. Then it restarts: either
  // the library reports manifestation once it has found the terminal again, or at once.
  const uint64_t restartAt = at + t.holdAt100Ms - (t.manifestAfterRestart ? t.leaveAfterManifestMs : 0);
  const uint64_t held = t.holdAt100Ms + (t.manifestAfterRestart ? t.restartMs + t.settleMs : 0);
  Segment& hold = add(at, held, kPhaseDownload);
  hold.percentFrom = hold.percentTo = 100;
  hold.bytesFrom = hold.bytesTo = uploadBytes;
  restart(restartAt);
  at += held;
  const uint64_t away = t.manifestAfterRestart ? 200 : t.leaveAfterManifestMs + t.restartMs;
  Segment& manifest = add(at, away, kPhaseManifest);
  manifest.percentFrom = manifest.percentTo = 100;
  manifest.bytesFrom = manifest.bytesTo = uploadBytes;
  Segment& done = add(at + away, 0, kPhaseManifest);
  done.percentFrom = done.percentTo = 100;
  done.bytesFrom = done.bytesTo = uploadBytes;
  done.ended = true;
}

SimStatus SimInstallation::PollCourse(uint64_t nowMs) const {
  // Finds the last segment already started. A zero-length step is passed over, because its
  // successor starts at the same time.
  size_t i = 0;
  while (i + 1 < m_course.size() && m_course[i + 1].startMs <= nowMs) ++i;
  const Segment& s = m_course[i];
  SimStatus status;
  status.phase = s.phase;
  status.status = s.status;
  status.ended = s.ended;
  const bool last = i + 1 == m_course.size();
  const uint64_t length = s.endMs - s.startMs;
  if (last || length == 0 || nowMs >= s.endMs) {
    status.percent = last ? s.percentTo : s.percentFrom;
    status.bytes = static_cast<uint32_t>(last || nowMs >= s.endMs ? s.bytesTo : s.bytesFrom);
    return status;
  }
  const uint64_t elapsed = nowMs > s.startMs ? nowMs - s.startMs : 0;
  // Rounds down: 3999 ms into a 4000 ms download gives 99, so 100 appears only with the next
  // segment.
  status.percent = s.percentFrom + static_cast<uint32_t>((s.percentTo - s.percentFrom) * elapsed / length);
  status.bytes = static_cast<uint32_t>(s.bytesFrom + (s.bytesTo - s.bytesFrom) * elapsed / length);
  return status;
}

// A step with polls set lasts that many answers, otherwise its ms; with neither it stays for good.
SimStatus SimInstallation::PollScript(uint64_t nowMs) {
  while (m_step + 1 < m_script.size()) {
    const SimStatusStep& s = m_script[m_step];
    if (s.polls > 0 && m_pollsInStep >= s.polls) {
      m_stepStartMs = nowMs;
    } else if (s.polls == 0 && s.ms > 0 && nowMs - m_stepStartMs >= s.ms) {
      // Advances by the planned length, not to nowMs, so a late poll can pass several steps: after
      // steps of 100 and 200 ms, a poll at 350 lands on the third.
      m_stepStartMs += s.ms;
    } else {
      break;
    }
    ++m_step;
    m_pollsInStep = 0;
  }
  ++m_pollsInStep;
  const SimStatusStep& s = m_script[m_step];
  return SimStatus{s.bytes, s.percent, s.phase, s.status, s.ended || IsFinalSimStatus(s.status)};
}

SimStatus SimInstallation::Peek(uint64_t nowMs) const {
  if (m_aborted || m_held) return m_abortStatus;
  if (!Scripted()) return PollCourse(nowMs);
  const SimStatusStep& s = m_script[m_step];
  return SimStatus{s.bytes, s.percent, s.phase, s.status, s.ended || IsFinalSimStatus(s.status)};
}

void SimInstallation::Hold(uint64_t nowMs) {
  if (m_aborted || m_held) return;
  // Must come before m_held is set, as Peek then returns m_abortStatus itself.
  m_abortStatus = Peek(nowMs);
  m_held = true;
}

SimStatus SimInstallation::Poll(uint64_t nowMs) {
  if (m_aborted || m_held) return m_abortStatus;
  return Scripted() ? PollScript(nowMs) : PollCourse(nowMs);
}

void SimInstallation::Abort(int32_t status) {
  if (m_aborted) return;
  m_aborted = true;
  // Phase, percent and bytes stay as Hold froze them, or zero without a Hold.
  m_abortStatus.status = status;
  m_abortStatus.ended = true;
}
