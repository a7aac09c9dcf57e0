/*
 * Plays a bus of terminals and their installations against a clock, without threads. Timed actions
 * wait in m_actions, and library calls such as listing, version queries and status polls first run
 * Advance, which carries out those that are due. Actions change the terminals and put bus notices
 * in m_pending, from where the event source hands them out. RAVDeviceFirmwareUpgrade starts an
 * installation by scheduling its milestones, and GetUpgradeStatus reports its progress and settles
 * its end. One installation is tracked at a time, in the m_install members, and a new start
 * replaces the former one.
 */
#include "device/sim/SimDeviceLibrary.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/PpuTypes.h"
#include "device/DeviceNotification.h"
#include "device/sim/SimDescription.h"
#include "device/sim/SimPartVersions.h"
#include "package/DfuSuffix.h"

namespace {

// A terminal that vanishes mid-transfer: the host's transfers time out.
constexpr int32_t kStatusHostTimeout = -71;
// The backup could not be written.
constexpr int32_t kStatusHostState = -72;

// 32-bit FNV-1a; the unsigned product wraps by definition, so a text gives the same hash on every
// run and the names and images made from it are repeatable.
uint32_t Fnv1a(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// Deterministic stand-in for a terminal's firmware image.
std::vector<uint8_t> FirmwareImage(const std::string& id, size_t size) {
  std::vector<uint8_t> image(size);
  // Setting the lowest bit keeps the state from being zero, since the shifts and XORs below would
  // turn zero into zero for ever.
  uint32_t x = Fnv1a(id) | 1;
  for (auto& b : image) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return image;
}

// `b` needs no terminator because its length comes separately. A prefix is no match: "AB12"
// against length 3 fails at once.
bool SameId(const std::string& a, const char* b, size_t length) {
  if (a.size() != length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// kSimVersionNone has bit 24 set like all its other bits, so it must be ruled out before the bit
// is tested.
bool IsThreePart(uint32_t v) {
  return v != kSimVersionNone && (v & 0x1000000u) != 0;
}

}  // namespace

class SimDeviceLibrary::EventQueue : public DeviceEventSource {
 public:
  explicit EventQueue(SimDeviceLibrary& library) : m_library(library) {}
  std::optional<uint64_t> NextDueMs() const override {
    // Notices already waiting come before future actions, so the caller learns of a time that has
    // passed and collects them at once.
    if (!m_library.m_pending.empty()) return m_library.m_pending.front().first;
    if (!m_library.m_actions.empty()) return m_library.m_actions.front().atMs;
    return std::nullopt;
  }
  // A simulated terminal sits at "sim-N", N its place in the terminal list.
  TerminalLocation Locate(const std::string& interfaceName) const override {
    // Both names of each terminal are tried because the product ID in them changes with the mode.
    // Presence is not asked, so the notice of a removal can still be located.
    for (size_t i = 0; i < m_library.m_terminals.size(); ++i)
      for (bool dfu : {false, true})
        if (strcasecmp(m_library.InterfaceName(i, dfu).c_str(), interfaceName.c_str()) == 0)
          return {m_library.m_terminals[i].id, "sim-" + std::to_string(i + 1)};
    return {};
  }
  std::vector<DeviceEvent> TakeDueEvents() override {
    // Due actions must run first, since they are what fills m_pending; the list is then emptied so
    // that no notice is delivered twice.
    m_library.Advance();
    std::vector<DeviceEvent> due;
    for (auto& [at, event] : m_library.m_pending) due.push_back(std::move(event));
    m_library.m_pending.clear();
    return due;
  }

 private:
  SimDeviceLibrary& m_library;
};

SimDeviceLibrary::SimDeviceLibrary(SimConfig config, const Clock& clock)
    : m_clock(clock),
      m_originMs(clock.NowMs()),
      m_listMoreDataLeft(config.listMoreData),
      m_events(std::make_unique<EventQueue>(*this)) {
  for (size_t i = 0; i < config.terminals.size(); ++i) {
    Terminal t;
    t.spec = std::move(config.terminals[i]);
    t.id = t.spec.id;
    t.present = t.spec.attached;
    t.dfuMode = t.spec.inDfuMode;
    // The default instance combines the hash of the ID with the terminal's place, so two
    // serial-less terminals with one ID still get different names, ending in "&1" and "&2". With a
    // 20-digit place the text takes 34 bytes including its terminator, which fits the buffer.
    if (t.spec.instance.empty()) {
      char instance[48];
      std::snprintf(instance, sizeof instance, "5&%08x&0&%zu", Fnv1a(t.spec.id), i + 1);
      t.spec.instance = instance;
    }
    m_terminals.push_back(std::move(t));
  }
  // Event times count from the creation of the library: with the clock at 10000, an event at 500
  // falls due at 10500. This loop runs after all terminals are in place because it looks them up
  // by ID.
  for (const SimTimedEvent& e : config.events) {
    const uint64_t at = m_originMs + e.atMs;
    // A raw event goes straight to the queue and leaves the state of the terminals alone.
    if (e.kind == SimEventKind::Raw) {
      const DeviceEvent event{e.type, MakeInterfaceRecord(e.interfaceClass, e.name)};
      Schedule(at, [this, at, event] { m_pending.emplace_back(at, event); });
      continue;
    }
    const int index = FindIndex(e.terminalId);
    // An event for an ID that no terminal has is skipped without a message.
    if (index < 0) continue;
    const bool plug = e.kind == SimEventKind::Plug;
    Schedule(at, [this, at, index, plug] { Plug(at, static_cast<size_t>(index), plug, false, true); });
  }
}

SimDeviceLibrary::~SimDeviceLibrary() = default;

DeviceEventSource& SimDeviceLibrary::Events() {
  return *m_events;
}

void SimDeviceLibrary::Advance() {
  const uint64_t now = m_clock.NowMs();
  while (!m_actions.empty() && m_actions.front().atMs <= now) {
    // The action is taken out of the list before it runs, because it may itself schedule or drop
    // actions and so move the list's elements. The loop looks at the front again each time, so a
    // follow-up that is already due runs in this same call.
    Action action = std::move(m_actions.front());
    m_actions.erase(m_actions.begin());
    action.run();
  }
}

void SimDeviceLibrary::Schedule(uint64_t atMs, std::function<void()> run, uint64_t generation) {
  // upper_bound puts a new action behind those of equal time, so actions for the same moment run
  // in the order they were scheduled.
  auto at = std::upper_bound(m_actions.begin(), m_actions.end(), atMs,
                             [](uint64_t t, const Action& a) { return t < a.atMs; });
  m_actions.insert(at, Action{atMs, std::move(run), generation});
}

void SimDeviceLibrary::DropCourse() {
  // Generation 0 marks actions that belong to no installation, such as the configured bus events;
  // they outlive the course.
  std::erase_if(m_actions, [](const Action& a) { return a.generation != 0; });
  ++m_generation;
}

std::string SimDeviceLibrary::InterfaceName(size_t terminal, bool dfuMode) const {
  const SimTerminalSpec& s = m_terminals.at(terminal).spec;
  return UsbInterfaceName(s.vendorId, dfuMode ? s.dfuProductId : s.productId,
                          s.hasSerial ? s.serial : s.instance);
}

// The name follows the terminal's mode at the time of the call, so callers must send a removal
// before they change dfuMode and an arrival after.
void SimDeviceLibrary::Notify(uint64_t atMs, size_t terminal, uint32_t type) {
  const std::string name = InterfaceName(terminal, m_terminals[terminal].dfuMode);
  m_pending.emplace_back(atMs, DeviceEvent{type, MakeInterfaceRecord(kGuidUsbDevice, name)});
}

// Moves a terminal on or off the bus, for the configured events (byUser) as well as for the
// milestones of an installation.
void SimDeviceLibrary::Plug(uint64_t atMs, size_t terminal, bool present, bool dfuMode, bool byUser) {
  Terminal& t = m_terminals[terminal];
  // A terminal pulled by the user stays away, even while it would re-enumerate by itself.
  if (byUser) t.pulled = !present;
  if (present && t.pulled) return;
  // Pulling the terminal fails the installation only up to the manifest milestone and while the
  // caller has not yet seen the end. Later the part is applied, and the arrival still scheduled is
  // stopped by `pulled` above.
  const bool transferring = m_install && m_installTerminal == terminal && !m_manifested && !m_installEndSeen;
  if (!present && byUser && transferring && !m_install->Aborted()) {
    m_failureCause = FailureCause::kTerminalLeftBus;
    m_install->Abort(kStatusHostTimeout);
    DropCourse();
  }
  // A move to the state the terminal is already in sends no second notice.
  if (t.present == present) return;
  if (!present) {
    // Sent before dfuMode is cleared, so that the removal carries the name under which the
    // terminal was present.
    Notify(atMs, terminal, kDbtDeviceRemoveComplete);
    t.present = false;
    if (byUser) t.dfuMode = false;
    return;
  }
  t.present = true;
  t.dfuMode = dfuMode;
  Notify(atMs, terminal, kDbtDeviceArrival);
}

// The milestones carry the current generation, which lets DropCourse remove them together without
// touching the bus events.
void SimDeviceLibrary::ScheduleCourse(const std::vector<SimTimedMilestone>& milestones) {
  const uint64_t generation = m_generation;
  for (const SimTimedMilestone& m : milestones)
    Schedule(
        m.atMs, [this, m] { OnMilestone(m); }, generation);
}

// Works with the milestone's own time, not the clock's: one due at 600 that runs at 900 still
// stamps its notice with 600.
void SimDeviceLibrary::OnMilestone(const SimTimedMilestone& m) {
  const size_t index = m_installTerminal;
  Terminal& t = m_terminals[index];
  switch (m.what) {
    case SimMilestone::LeaveRuntime: Plug(m.atMs, index, false, false, false); break;
    case SimMilestone::ArriveDfu: Plug(m.atMs, index, true, true, false); break;
    case SimMilestone::BackupDone:
      if (!m_backup.Write(Firmware(t).data(), Firmware(t).size()) || !m_backup.Commit(nullptr)) {
        // errno is read before Discard, whose own system calls could overwrite it.
        if (errno == ENOSPC || errno == EDQUOT) m_failureCause = FailureCause::kBackupDiskFull;
        m_backup.Discard();
        FailInstallation(m.atMs, kStatusHostState);
      } else {
        m_backupCommitted = m_backup.CommittedPath();
      }
      break;
    case SimMilestone::Manifest:
      // From here on a pulled terminal no longer fails the installation, see Plug.
      m_manifested = true;
      ApplyPart(t);
      break;
    case SimMilestone::LeaveDfu: Plug(m.atMs, index, false, true, false); break;
    case SimMilestone::ArriveRuntime:
      // The new ID is set before the arrival, so whoever lists the terminals on that notice finds
      // it. spec.id keeps the configured one.
      if (t.spec.idAfterRestart) t.id = *t.spec.idAfterRestart;
      Plug(m.atMs, index, true, false, false);
      break;
  }
}

void SimDeviceLibrary::FailInstallation(uint64_t atMs, int32_t status) {
  m_install->Abort(status);
  // The old course must be dropped before the new one is scheduled, or the restart would go with
  // it.
  DropCourse();
  // The loader gives up and the terminal restarts with what it had.
  const SimTiming& timing = m_terminals[m_installTerminal].spec.timing;
  // With the default timing, a failure at 1000 takes the terminal off the bus at 1200 and brings
  // it back at 2700.
  const uint64_t leave = atMs + timing.leaveAfterManifestMs;
  ScheduleCourse({{leave, SimMilestone::LeaveDfu}, {leave + timing.restartMs, SimMilestone::ArriveRuntime}});
}

// Gives the terminal the versions, image and description that the installed part brings. A version
// that the part does not state stays as it was.
void SimDeviceLibrary::ApplyPart(Terminal& t) {
  SimPartVersions versions = ReadSimPartVersions(m_installPart);
  // A pretreatment prepares the terminal and a bootloader entry replaces only the loader.
  if (m_installType == "Pretreatment") versions = {};
  if (m_installType == "Bootloader") versions.fw.reset();
  if (versions.fw) t.spec.fw = *versions.fw;
  if (versions.loader) t.spec.loader = *versions.loader;
  // A version the terminal never had reads as "none" in the scheme of the other.
  if (IsThreePart(t.spec.fw) && t.spec.loader == kSimVersionNone) t.spec.loader = 0x1000000u;
  // 0x1000000 is bit 24 alone, so the missing version counts as three-part with all its numbers
  // zero; below, a missing loader beside a firmware of the other scheme becomes plain 0.
  if (IsThreePart(t.spec.loader) && t.spec.fw == kSimVersionNone) t.spec.fw = 0x1000000u;
  if (!IsThreePart(t.spec.fw) && t.spec.fw != kSimVersionNone && t.spec.loader == kSimVersionNone)
    t.spec.loader = 0;
  // The DFU suffix describes the file and is cut off, so a later backup uploads the image alone.
  // The length test keeps the end iterator from falling before the start.
  if (versions.fw && m_installPart.size() > kDfuSuffixLength)
    t.spec.firmware.assign(m_installPart.begin(), m_installPart.end() - kDfuSuffixLength);
  // Has to come last, because the text is rewritten from the versions settled above.
  t.spec.description = RewriteDescribedVersions(t.spec.description, t.spec.fw, t.spec.loader);
}

// The image is made on first need and then kept, so the size given to an installation and the
// bytes written to its backup agree.
const std::vector<uint8_t>& SimDeviceLibrary::Firmware(Terminal& t) {
  if (t.spec.firmware.empty()) t.spec.firmware = FirmwareImage(t.spec.id, t.spec.firmwareSize);
  return t.spec.firmware;
}

// Searches by the configured ID, whether or not the terminal is present; Find goes by the current
// ID, which may change after a restart, and skips absent terminals.
int SimDeviceLibrary::FindIndex(const std::string& id) const {
  for (size_t i = 0; i < m_terminals.size(); ++i)
    if (SameId(m_terminals[i].spec.id, id.c_str(), id.size())) return static_cast<int>(i);
  return -1;
}

SimDeviceLibrary::Terminal* SimDeviceLibrary::Find(const char* deviceId, uint32_t idLength) {
  if (deviceId == nullptr) return nullptr;
  // The ID may fill its buffer without a terminator, so the scan is bounded by both the caller's
  // length and kDeviceIdLength.
  const size_t length = strnlen(deviceId, std::min<uint32_t>(idLength, kDeviceIdLength));
  for (Terminal& t : m_terminals)
    if (t.present && SameId(t.id, deviceId, length)) return &t;
  return nullptr;
}

std::string SimDeviceLibrary::ListedDescription(const Terminal& t) const {
  if (!t.dfuMode) return t.spec.description;
  return t.spec.dfuDescription ? *t.spec.dfuDescription
                               : DfuModeDescription(t.spec.description, t.spec.fw, t.spec.loader);
}

// Follows the two-call pattern: a call with a null buffer asks for the sizes, the next one fills.
// Both sizes are written back in either case.
uint32_t SimDeviceLibrary::ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                                           uint32_t* idsSize) {
  Advance();
  if (descriptionsSize == nullptr || idsSize == nullptr) return UPG_ERR_HOST;
  std::string descriptionList, idList;
  // Both lists are built in one pass, so the n-th description belongs to the n-th ID.
  for (const Terminal& t : m_terminals) {
    if (!t.present) continue;
    descriptionList += ListedDescription(t) + '\0';
    idList += t.id + '\0';
  }
  // An extra zero byte closes each list: a single ID "AB12" needs 6 bytes, an empty bus 1.
  descriptionList += '\0';
  idList += '\0';
  const auto needDescriptions = static_cast<uint32_t>(descriptionList.size());
  const auto needIds = static_cast<uint32_t>(idList.size());
  if (descriptions == nullptr || ids == nullptr) {
    *descriptionsSize = needDescriptions;
    *idsSize = needIds;
    return 0;
  }
  // The configured refusals apply even when the buffers are large enough: with listMoreData 2, two
  // fill calls are refused and the third succeeds. Size queries do not use them up.
  if (m_listMoreDataLeft > 0 || *descriptionsSize < needDescriptions || *idsSize < needIds) {
    if (m_listMoreDataLeft > 0) --m_listMoreDataLeft;
    *descriptionsSize = needDescriptions;
    *idsSize = needIds;
    return kErrorMoreData;
  }
  std::memcpy(descriptions, descriptionList.data(), needDescriptions);
  std::memcpy(ids, idList.data(), needIds);
  *descriptionsSize = needDescriptions;
  *idsSize = needIds;
  return 0;
}

// Returns the scripted answer for this call, or null when the terminal's own values apply.
const SimVersionAnswer* SimDeviceLibrary::TakeVersionAnswer(Terminal& t) {
  auto take = [](const std::vector<SimVersionAnswer>& list, size_t& cursor,
                 size_t& used) -> const SimVersionAnswer* {
    if (cursor >= list.size()) return nullptr;
    const SimVersionAnswer* answer = &list[cursor];
    // An answer serves `times` calls before the cursor moves on: with times 2 and then 1, calls
    // one and two get the first answer, call three the second, and call four none.
    if (++used >= static_cast<size_t>(answer->times)) {
      ++cursor;
      used = 0;
    }
    return answer;
  };
  // m_installCount counts the installations of all terminals together. Once the read-back answers
  // are used up, the ordinary list goes on from where it stood.
  if (t.afterInstall && m_installCount >= t.spec.readBackAfter) {
    if (const SimVersionAnswer* a = take(t.spec.readBack, t.readBackCursor, t.readBackUsed)) return a;
  }
  return take(t.spec.versionAnswers, t.versionCursor, t.versionUsed);
}

uint32_t SimDeviceLibrary::GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength,
                                                  uint32_t* fwVersion, uint32_t* loaderVersion,
                                                  uint32_t* model, uint16_t* word, uint8_t* info) {
  Advance();
  if (fwVersion == nullptr || loaderVersion == nullptr || model == nullptr) return UPG_ERR_HOST;
  Terminal* t = Find(deviceId, idLength);
  if (t == nullptr) return UPG_ERR_NO_DEVICE;
  // Checked before an answer is taken, so a refused call uses up none of the script.
  if (t->spec.access != TerminalAccess::kOpen) return UPG_ERR_CONNECT;  // as a terminal the system refuses
  const SimVersionAnswer* answer = TakeVersionAnswer(*t);
  // A scripted error returns before any output is written.
  if (answer != nullptr && answer->result != 0) return answer->result;
  // The DFU loader does not know the versions of the firmware it replaces.
  *fwVersion = t->dfuMode ? kSimVersionNone : t->spec.fw;
  *loaderVersion = t->dfuMode ? kSimVersionNone : t->spec.loader;
  *model = t->spec.model;
  // Scripted values win over the terminal's own, in DFU mode as well; fields left unset keep what
  // was filled in above.
  if (answer != nullptr) {
    *fwVersion = answer->fw.value_or(*fwVersion);
    *loaderVersion = answer->loader.value_or(*loaderVersion);
    *model = answer->model.value_or(*model);
  }
  if (word != nullptr) *word = t->spec.word;
  if (info != nullptr) std::memcpy(info, t->spec.info.data(), kDeviceInfoSize);
  return 0;
}

TerminalAccess SimDeviceLibrary::AccessOf(const char* deviceId, uint32_t idLength) {
  Terminal* t = Find(deviceId, idLength);
  // An ID that is not on the bus counts as open, so the caller meets it as a missing device rather
  // than as a refusal of access.
  return t == nullptr ? TerminalAccess::kOpen : t->spec.access;
}

uint32_t SimDeviceLibrary::GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) {
  Advance();
  if (attributes == nullptr) return UPG_ERR_HOST;
  const Terminal* t = Find(deviceId, idLength);
  if (t == nullptr) return UPG_ERR_NO_DEVICE;
  *attributes = t->spec.dfuAttributes;
  return 0;
}

// Checks the request in a fixed order, which decides the error reported when several apply, and
// then starts the course. It returns at once; the installation advances through later calls.
uint32_t SimDeviceLibrary::RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength,
                                                    const PpuEntry* entry, const char* backupPath) {
  Advance();
  Terminal* t = Find(deviceId, idLength);
  if (t == nullptr) return UPG_ERR_DEVICE_REMOVED;
  if (t->spec.access != TerminalAccess::kOpen) return UPG_ERR_CONNECT;
  if (t->spec.busyBy != 0) return UPG_ERR_TERMINAL_BUSY;
  // Each call that gets this far uses up one start code. A code of 0 lets the call go on to the
  // real checks, as does the end of the list.
  if (t->startCursor < t->spec.startCodes.size()) {
    const uint32_t code = t->spec.startCodes[t->startCursor++];
    if (code != 0) return code;
  }
  if (entry == nullptr) return UPG_ERR_HOST;
  const std::vector<uint8_t>& data = entry->data;
  const std::optional<DfuSuffix> suffix = ReadDfuSuffix(data.data(), data.size());
  if (!suffix || !DfuSuffixCrcMatches(data.data(), data.size())) return UPG_ERR_FILE_CRC;
  // 0xFFFF in the suffix is the DFU wildcard for any vendor.
  if (suffix->idVendor != 0xFFFF && suffix->idVendor != t->spec.vendorId) return UPG_ERR_VENDOR_ID;
  // Bit 0 allows download and bit 1 upload: 0x0F passes both tests, while 0x0D refuses only an
  // installation with a backup.
  if ((t->spec.dfuAttributes & 0x1) == 0) return UPG_ERR_NO_DOWNLOAD;
  const bool backup = backupPath != nullptr && backupPath[0] != '\0';
  if (backup && (t->spec.dfuAttributes & 0x2) == 0) return UPG_ERR_NO_UPLOAD;
  m_backup.Discard();
  m_backupCommitted.clear();
  // Leave to replace a file holds for exactly this path and for one start; it is cleared even if
  // opening the backup then fails.
  const bool mayReplace = backup && m_replaceAllowed == backupPath;
  m_replaceAllowed.clear();
  if (backup && !m_backup.Open(backupPath, nullptr, mayReplace)) return UPG_ERR_HOST;

  // No refusal follows, so the former installation's state can be replaced. Its remaining
  // milestones must go first, or they would act on the new one.
  DropCourse();
  ++m_installCount;
  m_failureCause = FailureCause::kNone;
  m_installTerminal = static_cast<size_t>(t - m_terminals.data());
  // The part and its type are copied because ApplyPart needs them in later calls, when the
  // caller's entry may be gone.
  m_installPart = data;
  m_installType = entry->Type();
  m_installEndSeen = false;
  m_manifested = false;
  t->afterInstall = false;
  const auto& scripts = t->spec.statusScripts;
  std::vector<SimStatusStep> script;
  // `installs` still counts the earlier installations here: with two scripts, the first takes
  // script 0, the second and all later ones script 1.
  if (!scripts.empty()) script = scripts[std::min<size_t>(t->installs, scripts.size() - 1)];
  ++t->installs;
  m_lastDfu = {};
  m_install = std::make_unique<SimInstallation>(t->spec, std::move(script), m_clock.NowMs(),
                                                backup ? Firmware(*t).size() : 0);
  ScheduleCourse(m_install->Milestones());
  return 0;
}

uint32_t SimDeviceLibrary::GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase,
                                            int32_t* status) {
  // Must come first: a backup that is due by now is committed here, before the end of the
  // installation discards what is unfinished.
  Advance();
  SimStatus s;
  // Without any installation the answer is "ended".
  s.ended = true;
  if (m_install) s = m_install->Poll(m_clock.NowMs());
  // Runs once per installation, at the first poll that shows the manifest phase or the end;
  // m_installEndSeen guards it. From then on the version query may use the read-back answers.
  if (m_install && (s.phase == kPhaseManifest || s.ended) && !m_installEndSeen) {
    m_installEndSeen = true;
    Terminal& t = m_terminals[m_installTerminal];
    t.afterInstall = true;
    if (m_install->Scripted() && t.spec.applyPart && !IsFinalSimStatus(s.status)) ApplyPart(t);
    m_backup.Discard();  // ended before its backup was complete: no half backup stays behind
  }
  // The new DFU state is derived from the previous one as well, so it is carried from poll to poll
  // and reset at each start.
  if (m_install) m_lastDfu = SimDfuStateOf(s, m_lastDfu, m_install->Aborted());
  if (bytes) *bytes = s.bytes;
  if (percent) *percent = s.percent;
  if (phase) *phase = s.phase;
  if (status) *status = s.status;
  return s.ended ? 1 : 0;
}

bool SimDeviceLibrary::LastDfuState(std::string* state, uint8_t* status) {
  // An empty state means that no poll has set one since the last start; the outputs are then left
  // untouched.
  if (m_lastDfu.state.empty()) return false;
  if (state) *state = m_lastDfu.state;
  if (status) *status = m_lastDfu.status;
  return true;
}

uint32_t SimDeviceLibrary::ConfigurationChange(uint32_t, const uint8_t* record, size_t recordLength) {
  Advance();
  if (record == nullptr || recordLength == 0) return UPG_ERR_HOST;
  // The record is just counted, not interpreted; it changes no terminal.
  ++m_forwarded;
  return 0;
}

bool SimDeviceLibrary::CommittedBackup(std::string* path) {
  // The path is set after a successful commit and cleared by the next start that gets as far as
  // its backup, so a failed or abandoned backup is not reported.
  if (m_backupCommitted.empty()) return false;
  if (path != nullptr) *path = m_backupCommitted;
  return true;
}
