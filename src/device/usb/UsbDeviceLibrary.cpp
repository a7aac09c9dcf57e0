/*
 * Presents USB terminals to the program through the device library calls: it lists them, reads
 * their versions, starts an installation and reports on it. Terminal ids are resolved afresh from
 * the bus on each call, so no terminal object is kept between calls. An installation runs
 * UpgradeJob on one worker thread, which writes its state to the shared UpgradeProgress; the
 * status calls read snapshots of that and never wait for the worker. Bus events reach the job
 * through ConfigurationChange. Starting an installation and resetting a terminal are both refused
 * while one is still running.
 */
#include "device/usb/UsbDeviceLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/PpuTypes.h"
#include "device/DeviceNotification.h"
#include "device/usb/LibusbTransport.h"
#include "package/DfuSuffix.h"

namespace {

constexpr uint32_t kNoVersion = 0xFFFFFFFF;

// The text ends at the first NUL, at idLength or at kDeviceIdLength, whichever comes first, so the
// caller's buffer need not be terminated. Null gives an empty id, which FindTerminal matches to
// nothing.
std::string IdText(const char* deviceId, uint32_t idLength) {
  if (!deviceId) return {};
  return std::string(deviceId, strnlen(deviceId, std::min(idLength, kDeviceIdLength)));
}

template <typename T>
void Put(T* out, T value) {
  if (out) *out = value;
}

}  // namespace

// The job keeps references to the transport and the progress, and the event filter reaches the
// transport through `this`. All three therefore depend on m_transport and m_progress being
// declared before m_job, and on the object staying where it was built.
UsbDeviceLibrary::UsbDeviceLibrary(uint16_t vendorId, std::unique_ptr<UsbTransport> transport,
                                   std::unique_ptr<UsbHotplugMonitor> monitor)
    : m_vendorId(vendorId),
      m_transport(std::move(transport)),
      m_events(vendorId, std::move(monitor),
               [this](const UsbHotplugEvent& e) {
                 // An arrival counts as listed only when the port and the product id both match: a
                 // terminal changing mode stays on its port but may show another product id, and
                 // the old entry must not pass for the new one.
                 for (const UsbDeviceRef& d : m_transport->Scan(m_vendorId))
                   if (d.portPath == e.portPath && d.productId == e.productId) return true;
                 return false;
               }),
      m_job(*m_transport, vendorId, m_progress) {}

// The cancel comes first so that the worker's waits end early. The join must then finish before
// the members are destroyed, since the job uses the transport and the progress, and destroying a
// joinable std::thread ends the program.
UsbDeviceLibrary::~UsbDeviceLibrary() {
  m_job.Cancel();
  JoinWorker();
}

void UsbDeviceLibrary::JoinWorker() {
  if (m_worker.joinable()) m_worker.join();
}

std::optional<UsbTerminal> UsbDeviceLibrary::FindTerminal(const char* deviceId, uint32_t idLength) {
  const std::string id = IdText(deviceId, idLength);
  if (id.empty()) return std::nullopt;
  // The list is a temporary that lives until the loop ends, so the match is moved out of it rather
  // than referred to.
  for (UsbTerminal& t : ListTerminals(*m_transport, m_vendorId))
    if (SameId(TerminalId(t), id)) return std::move(t);
  return std::nullopt;
}

// Both results are lists of NUL-terminated strings closed by one more NUL: ids "A" and "BC" take 6
// bytes, an empty list takes 1. Entry n of one list belongs to entry n of the other. With either
// buffer null, only the sizes are returned.
uint32_t UsbDeviceLibrary::ListVESKDevices(char* descriptions, uint32_t* descriptionsSize, char* ids,
                                           uint32_t* idsSize) {
  if (!descriptionsSize || !idsSize) return UPG_ERR_HOST;
  std::string descText;
  std::string idText;
  for (const UsbTerminal& t : ListTerminals(*m_transport, m_vendorId, true)) {
    descText += TerminalDescription(t) + '\0';
    idText += TerminalId(t) + '\0';
  }
  descText += '\0';
  idText += '\0';
  const uint32_t descNeeded = static_cast<uint32_t>(descText.size());
  const uint32_t idNeeded = static_cast<uint32_t>(idText.size());
  if (!descriptions || !ids) {
    *descriptionsSize = descNeeded;
    *idsSize = idNeeded;
    return 0;
  }
  // The bus is listed anew on each call, so a terminal plugged in after the size query can make
  // the buffers too small. Nothing is copied then, and both needed sizes are given for another
  // try.
  if (*descriptionsSize < descNeeded || *idsSize < idNeeded) {
    *descriptionsSize = descNeeded;
    *idsSize = idNeeded;
    return kErrorMoreData;
  }
  std::memcpy(descriptions, descText.data(), descNeeded);
  std::memcpy(ids, idText.data(), idNeeded);
  return 0;
}

uint32_t UsbDeviceLibrary::GetwBCDDeviceFWVersion(const char* deviceId, uint32_t idLength,
                                                  uint32_t* fwVersion, uint32_t* loaderVersion,
                                                  uint32_t* model, uint16_t* word, uint8_t* info) {
  // The outputs get their "unknown" values before anything can fail, so a caller that ignores the
  // return value reads no leftovers. Each output pointer may be null.
  Put(fwVersion, kNoVersion);
  Put(loaderVersion, kNoVersion);
  Put(model, 0u);
  Put(word, uint16_t{0});
  if (info) std::memset(info, 0, kDeviceInfoSize);
  std::optional<UsbTerminal> t = FindTerminal(deviceId, idLength);
  if (!t) return UPG_ERR_NO_DEVICE;
  if (t->openError != 0) return UPG_ERR_CONNECT;
  Put(word, t->ref.productId);
  int error = 0;
  std::unique_ptr<UsbLink> link = m_transport->Open(t->ref, &error);
  if (!link) return UPG_ERR_CONNECT;
  const TerminalVendorInfo vendor = ReadVendorInfo(*link);
  // In DFU mode the loader answers: model and device information as the firmware gives
  // them, the versions only where it tells them in three parts (its bcdDevice is its own).
  if (t->InDfuMode()) {
    // Both numbers must be present; otherwise the two versions stay kNoVersion, though the call
    // still succeeds.
    if (vendor.firmware3 != 0 && vendor.loader3 != 0) {
      Put(fwVersion, vendor.firmware3);
      Put(loaderVersion, vendor.loader3);
    }
    Put(model, vendor.model);
    if (info) std::memcpy(info, vendor.deviceInfo.data(), kDeviceInfoSize);
    return 0;
  }
  // A terminal that counts in three parts says so in its vendor string; else BCD words.
  if (vendor.firmware3 != 0) {
    Put(fwVersion, vendor.firmware3);
    Put(loaderVersion, vendor.loader3);
  } else {
    Put(fwVersion, uint32_t{t->ref.bcdDevice});
    Put(loaderVersion, uint32_t{vendor.loaderBcd});
  }
  Put(model, vendor.model);
  if (info) std::memcpy(info, vendor.deviceInfo.data(), kDeviceInfoSize);
  return 0;
}

// An id that is not on the bus yields kOpen, so this answer alone does not prove that the terminal
// is there.
TerminalAccess UsbDeviceLibrary::AccessOf(const char* deviceId, uint32_t idLength) {
  const std::optional<UsbTerminal> t = FindTerminal(deviceId, idLength);
  if (!t) return TerminalAccess::kOpen;
  // Its strings may come from an earlier listing: the access is the one it has now.
  int error = t->openError;
  if (error == 0) error = m_transport->OpenError(t->ref);
  if (error == 0) return TerminalAccess::kOpen;
  return error == kUsbErrorAccess ? TerminalAccess::kNoRights : TerminalAccess::kUnopenable;
}

uint32_t UsbDeviceLibrary::GetDFUAttributes(const char* deviceId, uint32_t idLength, uint32_t* attributes) {
  Put(attributes, 0u);
  std::optional<UsbTerminal> t = FindTerminal(deviceId, idLength);
  if (!t) return UPG_ERR_NO_DEVICE;
  if (!t->ref.hasDfu) return UPG_ERR_DESCRIPTOR;
  Put(attributes, uint32_t{t->ref.functional.attributes});
  return 0;
}

uint32_t UsbDeviceLibrary::RAVDeviceFirmwareUpgrade(const char* deviceId, uint32_t idLength,
                                                    const PpuEntry* entry, const char* backupPath) {
  // An ended installation may still have its thread object, and assigning a new thread over a
  // joinable one would end the program; hence the join after this check.
  if (m_started && !m_progress.Snapshot().ended) return UPG_ERR_HOST;  // one at a time
  JoinWorker();
  if (!entry || !DfuSuffixCrcMatches(entry->data.data(), entry->data.size())) return UPG_ERR_FILE_CRC;
  // Dereferenced without a test: this relies on the CRC check above having refused data that has
  // no readable suffix.
  const DfuSuffix suffix = *ReadDfuSuffix(entry->data.data(), entry->data.size());
  std::optional<UsbTerminal> t = FindTerminal(deviceId, idLength);
  if (!t) return UPG_ERR_DEVICE_REMOVED;
  if (t->openError != 0) return UPG_ERR_CONNECT;
  // In DFU mode the terminal shows its loader's product id, which no part names.
  if ((suffix.idVendor != 0xFFFF && suffix.idVendor != t->ref.vendorId) ||
      (suffix.idProduct != 0xFFFF && suffix.idProduct != t->ref.productId && !t->InDfuMode()))
    return UPG_ERR_VENDOR_ID;
  if (!t->ref.hasDfu) return UPG_ERR_DESCRIPTOR;
  if (!(t->ref.functional.attributes & dfu::kAttrCanDnload)) return UPG_ERR_NO_DOWNLOAD;

  UpgradeRequest request;
  if (backupPath && *backupPath) {
    if (!(t->ref.functional.attributes & dfu::kAttrCanUpload)) return UPG_ERR_NO_UPLOAD;
    request.backup = std::make_unique<BackupFile>();
    std::string why;
    // The permission to replace a file holds for one path and one attempt. It is cleared before
    // Open, so it is spent even when the path differs or opening fails, and a later installation
    // cannot overwrite a backup on the strength of it.
    const bool mayReplace = m_replaceAllowed == backupPath;
    m_replaceAllowed.clear();
    if (!request.backup->Open(backupPath, &why, mayReplace)) {
      std::fprintf(stderr, "zozi-upgrade: %s\n", why.c_str());
      return UPG_ERR_HOST;
    }
  }
  request.terminal = std::move(*t);
  request.image.assign(entry->data.begin(), entry->data.end() - kDfuSuffixLength);
  // Progress and stage are reset before the thread exists. A poll right after this call then sees
  // a running installation instead of the previous result, and an Abort is not wiped out by a late
  // reset.
  m_progress.Start();
  m_job.Prepare();
  m_started = true;
  m_completeShown = false;
  // The request owns the backup through a unique_ptr, so it can only be moved; `mutable` lets the
  // lambda move it on into Run.
  m_worker = std::thread([this, r = std::move(request)]() mutable { m_job.Run(std::move(r)); });
  return 0;
}

uint32_t UsbDeviceLibrary::GetUpgradeStatus(uint32_t* bytes, uint32_t* percent, uint32_t* phase,
                                            int32_t* status) {
  UpgradeSnapshot s = m_progress.Snapshot();
  if (!m_started) s.ended = true, s.status = dfu::kHostUnexpectedState;  // nothing was started
  // The wizard takes the download as complete from a poll that shows 100 % before the end
  // (and only then completes the entry when the terminal comes back): a terminal that
  // manifests faster than the polls come still shows it once.
  const bool pastDownload = s.phase == kPhaseManifest || (s.ended && s.status == 0);
  // Example: a poll finds 100 % and kPhaseManifest with nothing shown yet. It reports
  // kPhaseDownload and returns 0, and the flag is set below; the next poll reports the true phase
  // and end. Only the local copy is altered, so the other status calls see the real state
  // throughout.
  if (m_started && s.percent == 100 && pastDownload && !m_completeShown) {
    s.phase = kPhaseDownload;
    s.ended = false;
  }
  if (s.percent == 100 && s.phase == kPhaseDownload) m_completeShown = true;
  Put(bytes, s.bytes);
  Put(percent, s.percent);
  Put(phase, s.phase);
  Put(status, s.ended ? s.status : 0);
  return s.ended ? 1 : 0;
}

// Records that are unreadable, of another kind or from another vendor are ignored, and the result
// is 0 in every case.
uint32_t UsbDeviceLibrary::ConfigurationChange(uint32_t eventType, const uint8_t* record,
                                               size_t recordLength) {
  const std::optional<InterfaceRecordView> view = ReadInterfaceRecord(record, recordLength);
  if (!view || view->deviceType != kDbtDevtypDeviceInterface) return 0;
  const std::optional<UsbInterfaceNameParts> parts = ParseUsbInterfaceName(view->name);
  if (!parts || parts->vendorId != m_vendorId) return 0;
  if (eventType == kDbtDeviceArrival || eventType == kDbtDeviceRemoveComplete)
    m_job.NoteBusChange(eventType == kDbtDeviceArrival, parts->productId, parts->instance);
  return 0;
}

// Answers only for an installation that ended with kStatusUnknownTerminalError after at least one
// GETSTATUS reply; otherwise `status` is left untouched.
bool UsbDeviceLibrary::LastTerminalStatus(uint8_t* status) {
  const UpgradeSnapshot s = m_progress.Snapshot();
  if (!m_started || !s.ended || s.status != kStatusUnknownTerminalError || !s.hasDfuStatus) return false;
  Put(status, s.lastDfu.status);
  return true;
}

bool UsbDeviceLibrary::CommittedBackup(std::string* path) {
  if (!m_started) return false;
  const UpgradeSnapshot s = m_progress.Snapshot();
  if (s.backup.empty()) return false;
  if (path != nullptr) *path = s.backup;
  return true;
}

FailureCause UsbDeviceLibrary::LastFailureCause() {
  const UpgradeSnapshot s = m_progress.Snapshot();
  return m_started && s.ended && s.status != 0 ? s.cause : FailureCause::kNone;
}

// Unlike LastTerminalStatus, this also answers while the installation is still running.
bool UsbDeviceLibrary::LastDfuState(std::string* state, uint8_t* status) {
  const UpgradeSnapshot s = m_progress.Snapshot();
  if (!m_started || !s.hasDfuStatus) return false;
  if (state) *state = dfu::StateName(s.lastDfu.state);
  if (status) *status = s.lastDfu.status;
  return true;
}

// Works on the calling thread, with kReenumerationDeadlineMs as the time allowed for the
// terminal's return. The check for a running installation keeps it from resetting a terminal the
// worker is using.
TerminalResetResult UsbDeviceLibrary::ReturnToRuntimeMode(const char* deviceId, uint32_t idLength) {
  if (m_started && !m_progress.Snapshot().ended) return TerminalResetResult::kInstallRunning;
  std::optional<UsbTerminal> t = FindTerminal(deviceId, idLength);
  if (!t) return TerminalResetResult::kNotFound;
  if (t->openError != 0) return TerminalResetResult::kNoAccess;
  if (!t->InDfuMode()) return TerminalResetResult::kAlreadyRuntime;
  std::string detail;
  const RuntimeReturn r = ReturnToRuntime(*m_transport, m_vendorId, *t, kReenumerationDeadlineMs, &detail);
  if (r != RuntimeReturn::kBack)
    std::fprintf(stderr, "zozi-upgrade: resetting %s: %s%s%s\n", TerminalId(*t).c_str(), RuntimeReturnText(r),
                 detail.empty() ? "" : ": ", detail.c_str());
  switch (r) {
    case RuntimeReturn::kBack: return TerminalResetResult::kBackInRuntime;
    case RuntimeReturn::kStaysInDfuMode: return TerminalResetResult::kStaysInDfuMode;
    case RuntimeReturn::kGone: return TerminalResetResult::kNotFound;
    case RuntimeReturn::kNoAccess: return TerminalResetResult::kNoAccess;
    case RuntimeReturn::kNotBack: break;
  }
  return TerminalResetResult::kNotBack;
}

std::optional<uint16_t> ParseUsbVendorIdSetting(const std::string& text) {
  if (text.size() != 8 || (text.compare(0, 4, "vid_") != 0 && text.compare(0, 4, "VID_") != 0))
    return std::nullopt;
  uint16_t v = 0;
  for (size_t i = 4; i < 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    // Each digit shifts the value left by four bits: "2ab7" goes 0x2, 0x2a, 0x2ab, 0x2ab7. The
    // isxdigit test comes first because std::stoi throws on text that is not a number.
    v = static_cast<uint16_t>(v << 4 | std::stoi(text.substr(i, 1), nullptr, 16));
  }
  return v;
}

BusWatch BusWatchFromEnvironment() {
  const char* scan = std::getenv("ZOZI_USB_SCAN");
  return scan != nullptr && std::strcmp(scan, "1") == 0 ? BusWatch::kScanning : BusWatch::kDetect;
}

// Only a missing transport makes this fail. The transport must be switched to fresh listings
// before it is moved into the library at the end.
std::unique_ptr<DeviceLibrary> CreateUsbDeviceLibrary(uint16_t vendorId, std::string* error, BusWatch watch) {
  std::unique_ptr<LibusbTransport> transport = LibusbTransport::Create(error);
  if (!transport) return nullptr;
  std::unique_ptr<UsbHotplugMonitor> monitor;
  if (watch == BusWatch::kDetect && UdevDaemonRunning()) monitor = CreateUdevHotplugMonitor(error);
  if (!monitor) {
    std::fprintf(stderr, "zozi-upgrade: no device events on this system: terminals are found by scanning\n");
    // libusb's own list would stay as it was at the start, like ours.
    if (LibusbTransport::ListsFromEvents()) transport->ListEachScanAfresh();
    monitor = CreateBusScanMonitor(error);
  }
  return std::make_unique<UsbDeviceLibrary>(vendorId, std::move(transport), std::move(monitor));
}
