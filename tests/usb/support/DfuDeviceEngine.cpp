/*
 * Plays a DFU terminal as a state machine driven by control transfers, resets and a clock handed
 * in. Control() sorts requests by type and mode; in DFU mode Dnload() only stores a block, and the
 * host's GETSTATUS polls move the state on until CommitManifestation() makes the data the new
 * firmware. DETACH, a reset or the end of manifestation may set m_leaving, after which transfers
 * fail until the bus calls Reenumerate() to switch modes. Protocol mistakes by the host are
 * counted in m_violations. Nothing here locks, so the caller must serialize the calls.
 */
#include "DfuDeviceEngine.h"

#include <algorithm>
#include <cstring>

namespace {

// Bits 5 and 6 of the request type tell standard from class requests: 0xA1 & 0x60 is 0x20, a class
// request, whatever its direction bit says.
constexpr uint8_t kTypeMask = 0x60;
constexpr uint8_t kTypeStandard = 0x00;
constexpr uint8_t kTypeClass = 0x20;
constexpr uint8_t kDirectionIn = 0x80;

// Keeps the first time only, so a reset after the final status answer does not move the manifested
// mark. Dnload() clears the marks when a new download begins.
void Mark(DfuDownloadMarks::Time& mark) {
  if (!mark) mark = std::chrono::steady_clock::now();
}

}  // namespace

// Needs 8 readable bytes. The 16-bit fields are little-endian: 0x00, 0x04 in the last two gives a
// length of 1024.
UsbSetup ParseSetup(const uint8_t* p) {
  UsbSetup s;
  s.requestType = p[0];
  s.request = p[1];
  s.value = static_cast<uint16_t>(p[2] | p[3] << 8);
  s.index = static_cast<uint16_t>(p[4] | p[5] << 8);
  s.length = static_cast<uint16_t>(p[6] | p[7] << 8);
  return s;
}

// The mode and state are initialized from m_config, not from the moved-from parameter; this relies
// on m_config being declared first in the class.
DfuDeviceEngine::DfuDeviceEngine(DfuDeviceConfig config, std::function<uint64_t()> clock)
    : m_config(std::move(config)),
      m_clock(std::move(clock)),
      m_mode(m_config.startInDfuMode ? DeviceMode::kDfu : DeviceMode::kRuntime),
      m_state(m_config.startInDfuMode ? dfu::kDfuIdle : dfu::kAppIdle) {}

uint16_t DfuDeviceEngine::ProductId() const {
  return m_mode == DeviceMode::kDfu ? m_config.dfuProductId : m_config.runtimeProductId;
}

uint16_t DfuDeviceEngine::BcdDevice() const {
  return m_mode == DeviceMode::kDfu ? m_config.loaderBcd : m_config.bcdDevice;
}

int DfuDeviceEngine::Control(const UsbSetup& setup, uint8_t* data) {
  if (m_leaving) return -1;  // off the bus
  switch (setup.requestType & kTypeMask) {
    case kTypeStandard: return Standard(setup, data);
    case kTypeClass: return m_mode == DeviceMode::kRuntime ? Runtime(setup, data) : DfuMode(setup, data);
    default: return -1;
  }
}

// Failures here are plain stalls: unlike Stall(), they neither count as a violation nor put the
// device into dfuERROR. Asking for a string that does not exist is therefore harmless to a running
// transfer.
int DfuDeviceEngine::Standard(const UsbSetup& setup, uint8_t* data) {
  constexpr uint8_t kGetStatus = 0, kGetDescriptor = 6, kSetConfiguration = 9, kSetInterface = 11;
  if (setup.request == kGetStatus && (setup.requestType & kDirectionIn)) {
    const uint16_t n = std::min<uint16_t>(setup.length, 2);
    std::memset(data, 0, n);
    return n;
  }
  if (setup.request == kSetConfiguration || setup.request == kSetInterface) return 0;
  if (setup.request != kGetDescriptor) return -1;
  std::optional<std::vector<uint8_t>> d;
  const std::vector<uint8_t> all = Descriptors();
  switch (setup.value >> 8) {
    case 1: d = std::vector<uint8_t>(all.begin(), all.begin() + 18); break;
    case 2: d = std::vector<uint8_t>(all.begin() + 18, all.end()); break;
    case 3: d = StringDescriptor(static_cast<uint8_t>(setup.value)); break;
    default: break;
  }
  if (!d) return -1;
  // A host may ask for fewer bytes than the descriptor has, for example 9 to learn a
  // configuration's total length first, and gets just the beginning.
  const uint16_t n = static_cast<uint16_t>(std::min<size_t>(setup.length, d->size()));
  std::memcpy(data, d->data(), n);
  return n;
}

int DfuDeviceEngine::Runtime(const UsbSetup& setup, uint8_t* data) {
  switch (setup.request) {
    case dfu::kGetStatus: return Reply(data, setup.length, 0);
    case dfu::kGetState:
      if (setup.length < 1) return -1;
      data[0] = m_state;
      return 1;
    // With the will-detach attribute the device leaves at once. Without it, it stays in appDETACH
    // until BusReset() takes it off the bus.
    case dfu::kDetach:
      m_state = dfu::kAppDetach;
      if (m_config.attributes & dfu::kAttrWillDetach) m_leaving = true;
      return 0;
    default: return -1;
  }
}

// GETSTATUS is handled before the state filter because it must work in every state: it is what
// moves the device out of the busy and manifesting ones.
int DfuDeviceEngine::DfuMode(const UsbSetup& setup, uint8_t* data) {
  if (setup.request == dfu::kGetStatus) return GetStatus(data, setup.length);
  if (setup.request == dfu::kGetState) {
    if (setup.length < 1 || m_state == dfu::kDnBusy) return Stall();
    data[0] = m_state;
    return 1;
  }
  switch (m_state) {
    case dfu::kDfuIdle:
    case dfu::kDnloadIdle:
    case dfu::kUploadIdle:
    case dfu::kDnloadSync:
    case dfu::kManifestSync:
    // dfuERROR passes the filter so that CLRSTATUS can be reached; the other requests stall in
    // their own handlers.
    case dfu::kDfuError: break;
    default: return Stall();  // busy, manifesting or waiting for the reset
  }
  switch (setup.request) {
    case dfu::kDnload: return Dnload(setup, data);
    case dfu::kUpload: return Upload(setup, data);
    case dfu::kAbort:
      if (m_state == dfu::kDfuError) return Stall();
      // Blocks stored so far stay in m_pending until the next download clears them, but they never
      // reach m_received or the firmware.
      m_state = dfu::kDfuIdle;
      return 0;
    case dfu::kClrStatus:
      if (m_state != dfu::kDfuError) return Stall();
      m_state = dfu::kDfuIdle;
      m_status = dfu::kOk;
      return 0;
    default: return Stall();
  }
}

// Reports m_state and m_status as they are now, so callers set them first. It also sets the
// earliest time of the next poll: a timeout of 20 given at 100 makes any poll before 120 early.
int DfuDeviceEngine::Reply(uint8_t* data, uint16_t length, uint32_t pollTimeoutMs) {
  if (length < dfu::kStatusReplyLength) return -1;
  dfu::StatusReply r;
  r.status = m_status;
  r.pollTimeoutMs = pollTimeoutMs;
  r.state = m_state;
  dfu::EncodeStatus(r, data);
  m_pollNotBefore = Now() + pollTimeoutMs;
  return static_cast<int>(dfu::kStatusReplyLength);
}

int DfuDeviceEngine::GetStatus(uint8_t* data, uint16_t length) {
  const bool early = Now() < m_pollNotBefore;
  if (early) ++m_violations.earlyPolls;
  const uint32_t poll = m_config.pollTimeoutMs;
  switch (m_state) {
    case dfu::kDnBusy:
      // An early poll gets the busy answer again with a fresh full timeout, and uses up none of
      // m_busyLeft.
      if (early) return Reply(data, length, poll);
      m_state = dfu::kDnloadSync;
      [[fallthrough]];
    case dfu::kDnloadSync:
      // m_blockCount already includes the block being polled, hence the + 1: errorAtBlock 0 fires
      // while the count is 1.
      if (m_config.errorAtBlock && *m_config.errorAtBlock + 1 == m_blockCount) {
        Fail(m_config.errorStatus);
        return Reply(data, length, 0);
      }
      // m_paused is never cleared, so only one pause happens in the life of the engine, even if a
      // later download reaches the same block.
      if (m_config.pauseAtBlock && *m_config.pauseAtBlock + 1 == m_blockCount && !m_paused) {
        m_paused = true;
        m_state = dfu::kDnBusy;
        return Reply(data, length, m_config.pauseMs);
      }
      // With busyPolls at 2, a block takes three polls: two answer dfuDNBUSY and the third
      // dfuDNLOAD-IDLE.
      if (m_busyLeft > 0) {
        --m_busyLeft;
        m_state = dfu::kDnBusy;
        return Reply(data, length, poll);
      }
      m_state = dfu::kDnloadIdle;
      return Reply(data, length, 0);
    case dfu::kManifestSync:
      // Second visit of a tolerant manifestation. The first poll answers dfuMANIFEST, the next one
      // after the timeout commits and answers dfuMANIFEST-SYNC, and the third ends here in
      // dfuIDLE.
      if (m_manifested) {
        Mark(m_marks.manifested);
        m_state = dfu::kDfuIdle;
        return Reply(data, length, 0);
      }
      if (m_config.manifestErrorStatus) {
        Fail(*m_config.manifestErrorStatus);
        return Reply(data, length, 0);
      }
      m_state = dfu::kManifest;
      if (!(m_config.attributes & dfu::kAttrManifestationTolerant)) {
        // Not tolerant: flashes, then waits for the reset or leaves by itself.
        CommitManifestation();
        // The answer is encoded before the state changes, so the host still reads dfuMANIFEST and
        // its timeout; GETSTATUS cannot be asked again if the device then leaves by itself.
        const int n = Reply(data, length, poll);
        m_state = dfu::kManifestWaitReset;
        if (m_config.attributes & dfu::kAttrWillDetach) m_leaving = true;
        return n;
      }
      return Reply(data, length, poll);
    case dfu::kManifest:
      if (early) return Reply(data, length, poll);
      CommitManifestation();
      m_state = dfu::kManifestSync;
      return Reply(data, length, 0);
    default: return Reply(data, length, 0);
  }
}

int DfuDeviceEngine::Dnload(const UsbSetup& setup, const uint8_t* data) {
  // An empty block ends the download. It is taken only in dfuDNLOAD-IDLE, so the last data block
  // must have been polled to completion, and an empty download straight from dfuIDLE stalls.
  if (setup.length == 0) {
    if (m_state != dfu::kDnloadIdle) return Stall();
    Mark(m_marks.lastBlock);
    m_state = dfu::kManifestSync;
    m_manifested = false;
    return 0;
  }
  if (!(m_config.attributes & dfu::kAttrCanDnload) ||
      (m_state != dfu::kDfuIdle && m_state != dfu::kDnloadIdle))
    return Stall();
  if (m_state == dfu::kDfuIdle) {
    m_blockCount = 0;
    m_pending.clear();
    m_dnloadBlocks.clear();
    m_marks = {};
    Mark(m_marks.firstBlock);
  }
  // Block numbers wrap at 16 bits: after 65536 blocks the expected number is 0 again. A wrong
  // number is counted, but its data is still stored.
  if (setup.value != static_cast<uint16_t>(m_blockCount)) ++m_violations.wrongBlocks;
  m_dnloadBlocks.push_back(setup.value);
  m_pending.insert(m_pending.end(), data, data + setup.length);
  ++m_blockCount;
  m_busyLeft = m_config.busyPolls;
  m_state = dfu::kDnloadSync;
  return setup.length;
}

int DfuDeviceEngine::Upload(const UsbSetup& setup, uint8_t* data) {
  if (!(m_config.attributes & dfu::kAttrCanUpload) ||
      (m_state != dfu::kDfuIdle && m_state != dfu::kUploadIdle))
    return Stall();
  if (m_state == dfu::kDfuIdle) {
    m_uploadBlock = 0;
    m_uploadOffset = 0;
  }
  if (setup.value != static_cast<uint16_t>(m_uploadBlock)) ++m_violations.wrongBlocks;
  ++m_uploadBlock;
  // The offset never passes the firmware size, so the subtraction cannot wrap. With 2500 bytes and
  // requests of 1024, the frames are 1024, 1024 and 452; with 2048 bytes, a third, empty frame
  // ends the upload.
  const size_t n = std::min<size_t>(setup.length, m_config.firmware.size() - m_uploadOffset);
  if (n > 0) std::memcpy(data, m_config.firmware.data() + m_uploadOffset, n);
  m_uploadOffset += n;
  // A short frame, empty ones included, ends the upload.
  m_state = n < setup.length ? dfu::kDfuIdle : dfu::kUploadIdle;
  return static_cast<int>(n);
}

int DfuDeviceEngine::Stall() {
  ++m_violations.badRequests;
  Fail(dfu::kErrStalledPacket);
  return -1;
}

void DfuDeviceEngine::Fail(uint8_t status) {
  m_state = dfu::kDfuError;
  m_status = status;
}

// Later uploads return the new firmware from here on, but the version and product strings change
// only in Reenumerate(), once the terminal is back in run-time mode.
void DfuDeviceEngine::CommitManifestation() {
  m_received = m_pending;
  m_config.firmware = m_pending;
  m_manifested = true;
  m_config.firmwareStarts = true;  // a complete download repairs a firmware that did not start
}

void DfuDeviceEngine::BusReset() {
  if (m_mode == DeviceMode::kRuntime) {
    // In run-time mode only a reset that follows DETACH makes the device leave; any other reset
    // changes nothing.
    if (m_state == dfu::kAppDetach) m_leaving = true;
    return;
  }
  // Resetting before manifestation is over may cancel the device's own flashing.
  if ((m_state == dfu::kManifest || m_state == dfu::kManifestSync) && !m_manifested)
    ++m_violations.earlyResets;
  // The flash is already committed in this state, yet the host must still wait out the announced
  // poll timeout.
  if (m_state == dfu::kManifestWaitReset && Now() < m_pollNotBefore) ++m_violations.earlyResets;
  if (m_manifested) Mark(m_marks.manifested);
  m_leaving = true;
}

void DfuDeviceEngine::Reenumerate() {
  // Run-time mode always leads to the loader. The loader leads back to run-time mode unless the
  // firmware does not start, in which case it returns as itself.
  if (m_mode == DeviceMode::kRuntime || !m_config.firmwareStarts) {
    m_mode = DeviceMode::kDfu;
    m_state = dfu::kDfuIdle;
  } else {
    m_mode = DeviceMode::kRuntime;
    m_state = dfu::kAppIdle;
    if (m_manifested) {
      Mark(m_marks.backInRuntime);
      m_config.bcdDevice = m_config.bcdAfterManifest.value_or(m_config.bcdDevice);
      m_config.product = m_config.productAfterManifest.value_or(m_config.product);
      m_config.firmware3 = m_config.firmware3AfterManifest.value_or(m_config.firmware3);
    }
  }
  m_status = dfu::kOk;
  m_leaving = false;
  m_pollNotBefore = 0;
  ++m_reenumerations;
}
