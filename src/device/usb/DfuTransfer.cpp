#include "device/usb/DfuTransfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kIdleAttempts = 8;
constexpr uint64_t kMaxUploadBytes = 256ull << 20;  // no terminal holds more; ends a runaway

std::string Describe(const char* step, const DfuChannel& channel) {
  char buf[160];
  const dfu::StatusReply& s = channel.Last();
  std::snprintf(buf, sizeof buf, "%s: device in state %s (%u), status %u", step, dfu::StateName(s.state),
                s.state, s.status);
  return buf;
}

int32_t FailTransfer(DfuContext& ctx, const char* step, int usbError) {
  const int32_t status = ctx.channel.FinalStatusFor(usbError);
  if (ctx.channel.HasStatus()) ctx.progress.NoteDfu(ctx.channel.Last());
  ctx.failure = Describe(step, ctx.channel) + " after " + UsbErrorName(usbError);
  return status;
}

int32_t FailState(DfuContext& ctx, const char* step) {
  const dfu::StatusReply& s = ctx.channel.Last();
  ctx.failure = Describe(step, ctx.channel);
  if (s.state == dfu::kDfuError && s.status != dfu::kOk) return dfu::FinalStatusForDfu(s.status);
  return dfu::kHostUnexpectedState;
}

// GETSTATUS, recorded for the user.
int Poll(DfuContext& ctx, dfu::StatusReply* s) {
  const int rc = ctx.channel.GetStatus(s);
  if (rc == 0) ctx.progress.NoteDfu(*s);
  return rc;
}

// 0 to go on, else the status to stop with (cancelled, terminal gone).
int32_t Interrupted(DfuContext& ctx) {
  return ctx.interrupted ? ctx.interrupted(&ctx.failure) : 0;
}

// Sleeps in slices, so that a cancel or the terminal leaving ends the wait.
int32_t Sleep(DfuContext& ctx, uint64_t ms) {
  while (ms > 0) {
    if (const int32_t stop = Interrupted(ctx)) return stop;
    const uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(ms, kPollSliceMs));
    ctx.bus.SleepMs(slice);
    ms -= slice;
  }
  return 0;
}

// Paces the GETSTATUS polls of one busy stretch: waits what the device asks, clamped to
// kMaxPollWaitMs and never past the deadline; a device asking for no wait is polled at
// once a few times, then every kMinPollIntervalMs.
class BusyPacer {
 public:
  BusyPacer(DfuContext& ctx, uint64_t deadlineMs) : m_ctx(ctx), m_deadline(deadlineMs) {}
  bool Expired() const { return m_ctx.bus.NowMs() >= m_deadline; }
  // 0 to poll again, else the status to stop with.
  int32_t Wait(uint32_t askedMs) {
    uint64_t ms = std::min(askedMs, kMaxPollWaitMs);
    if (askedMs != 0)
      m_zeroPolls = 0;
    else if (++m_zeroPolls > kImmediatePolls)
      ms = kMinPollIntervalMs;
    const uint64_t now = m_ctx.bus.NowMs();
    return Sleep(m_ctx, std::min<uint64_t>(ms, m_deadline > now ? m_deadline - now : 0));
  }

 private:
  DfuContext& m_ctx;
  uint64_t m_deadline;
  int m_zeroPolls = 0;
};

}  // namespace

uint16_t EffectiveTransferSize(const UsbDeviceRef& device) {
  uint16_t size = device.functional.transferSize;
  if (size == 0) size = device.maxPacketSize0 ? device.maxPacketSize0 : 64;
  return std::min(size, dfu::kMaxControlData);
}

int32_t EnsureDfuIdle(DfuContext& ctx, uint64_t deadlineMs) {
  BusyPacer pacer(ctx, deadlineMs != 0 ? deadlineMs : ctx.bus.NowMs() + kBusyLimitMs);
  for (int requests = 0; requests < kIdleAttempts;) {
    dfu::StatusReply s;
    if (const int rc = Poll(ctx, &s); rc != 0) return FailTransfer(ctx, "GETSTATUS in DFU mode", rc);
    int rc = 0;
    switch (s.state) {
      case dfu::kDfuIdle: return 0;
      case dfu::kDfuError: rc = ctx.channel.ClearStatus(), ++requests; break;
      case dfu::kDnloadIdle:
      case dfu::kDnloadSync:
      case dfu::kUploadIdle:
      case dfu::kManifestSync: rc = ctx.channel.Abort(), ++requests; break;
      case dfu::kDnBusy:
      case dfu::kManifest:
        if (pacer.Expired()) {
          ctx.failure = Describe("device stays busy on the way to dfuIDLE", ctx.channel);
          return dfu::kHostBusy;
        }
        if (const int32_t stop = pacer.Wait(s.pollTimeoutMs)) return stop;
        break;
      default: return FailState(ctx, "not in DFU mode");
    }
    if (rc != 0) return FailTransfer(ctx, "leaving to dfuIDLE", rc);
  }
  return FailState(ctx, "device does not reach dfuIDLE");
}

int32_t UploadImage(DfuContext& ctx, uint16_t transferSize,
                    const std::function<bool(const uint8_t*, size_t)>& sink) {
  std::vector<uint8_t> buf(transferSize);
  uint64_t total = 0;
  // The size is not known ahead, so the upload gets the download's allowance as it goes:
  // the busy limit once and a second per block received. A terminal that answers each
  // UPLOAD just within the transfer timeout would otherwise stretch it for hours.
  const uint64_t start = ctx.bus.NowMs();
  for (uint64_t blocks = 0;; ++blocks) {
    if (const int32_t stop = Interrupted(ctx)) return stop;
    const uint16_t block = static_cast<uint16_t>(blocks);  // wraps as the 16-bit wValue does
    const int n = ctx.channel.Upload(block, buf.data(), transferSize);
    if (n < 0) return FailTransfer(ctx, "UPLOAD", n);
    if (ctx.bus.NowMs() > start + kBusyLimitMs + (blocks + 1) * kBlockAllowanceMs) {
      ctx.channel.Abort();
      ctx.failure = "UPLOAD: the terminal sends its image too slowly (" + std::to_string(total + n) +
                    " bytes in " + std::to_string((ctx.bus.NowMs() - start) / 1000) + " s)";
      return dfu::kHostTimeout;
    }
    if (n > 0 && !sink(buf.data(), static_cast<size_t>(n))) {
      ctx.failure = std::string("cannot write the backup file: ") + std::strerror(errno);
      ctx.channel.Abort();
      return dfu::kHostUnexpectedState;
    }
    total += static_cast<uint64_t>(n);
    ctx.progress.SetBytes(static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
    if (n < transferSize) break;
    if (total > kMaxUploadBytes) {
      ctx.channel.Abort();
      ctx.failure = "upload does not end";
      return dfu::kHostUnexpectedState;
    }
  }
  // A short frame ends the upload in dfuIDLE; a device left in dfuUPLOAD-IDLE is aborted.
  return EnsureDfuIdle(ctx);
}

int32_t DownloadImage(DfuContext& ctx, const uint8_t* data, size_t length, uint16_t transferSize,
                      uint16_t* nextBlock) {
  const uint64_t blocks = (length + transferSize - 1) / transferSize;
  const uint64_t phaseDeadline = ctx.bus.NowMs() + kBusyLimitMs + blocks * kBlockAllowanceMs;
  uint16_t block = 0;
  size_t sent = 0;
  while (sent < length) {
    if (const int32_t stop = Interrupted(ctx)) return stop;
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(transferSize, length - sent));
    if (const int rc = ctx.channel.Dnload(block, data + sent, n); rc != 0)
      return FailTransfer(ctx, "DNLOAD", rc);
    BusyPacer pacer(ctx, std::min(ctx.bus.NowMs() + kBusyLimitMs, phaseDeadline));
    for (;;) {
      dfu::StatusReply s;
      if (const int rc = Poll(ctx, &s); rc != 0) return FailTransfer(ctx, "GETSTATUS after DNLOAD", rc);
      if (s.state == dfu::kDnloadIdle) break;
      if (s.state != dfu::kDnBusy && s.state != dfu::kDnloadSync) return FailState(ctx, "DNLOAD");
      if (pacer.Expired()) {
        ctx.failure = Describe("DNLOAD: device stays busy", ctx.channel);
        return dfu::kHostBusy;
      }
      if (const int32_t stop = pacer.Wait(s.pollTimeoutMs)) return stop;
    }
    sent += n;
    ++block;  // wraps past 65535 as the 16-bit wValue does
    ctx.progress.SetPercent(static_cast<uint32_t>(sent * 100 / length));
  }
  ctx.progress.SetPercent(100);
  *nextBlock = block;
  return 0;
}

int32_t Manifest(DfuContext& ctx, uint16_t block, bool tolerant, ManifestEnd* end) {
  if (const int rc = ctx.channel.Dnload(block, nullptr, 0); rc != 0)
    return FailTransfer(ctx, "zero-length DNLOAD", rc);
  BusyPacer pacer(ctx, ctx.bus.NowMs() + kBusyLimitMs);
  bool manifesting = false;
  for (;;) {
    dfu::StatusReply s;
    const int rc = Poll(ctx, &s);
    if (rc != 0) {
      // Once manifesting, a device may leave the bus or stop answering; its return and
      // the versions read back then tell how it went.
      if (manifesting && (!tolerant || rc == kUsbErrorNoDevice)) return *end = ManifestEnd::kLeftBus, 0;
      return FailTransfer(ctx, "GETSTATUS in manifestation", rc);
    }
    const bool busy = s.state == dfu::kManifestSync || s.state == dfu::kManifest || s.state == dfu::kDnBusy ||
                      s.state == dfu::kDnloadSync;
    if (!busy) {
      if (s.state == dfu::kManifestWaitReset) return *end = ManifestEnd::kWaitReset, 0;
      if (s.state == dfu::kDfuIdle) return *end = ManifestEnd::kIdle, 0;
      return FailState(ctx, "manifestation");
    }
    if (pacer.Expired()) {
      ctx.failure = Describe("manifestation does not end", ctx.channel);
      return dfu::kHostTimeout;
    }
    manifesting = manifesting || s.state == dfu::kManifestSync || s.state == dfu::kManifest;
    if (const int32_t stop = pacer.Wait(s.pollTimeoutMs)) {
      // Gone while manifesting: as when its GETSTATUS fails, its return tells how it went.
      if (manifesting && stop == dfu::kHostPowerOnReset) return *end = ManifestEnd::kLeftBus, 0;
      return stop;
    }
    // Not tolerant: the device goes on to dfuMANIFEST-WAIT-RESET and need not answer.
    if (s.state == dfu::kManifest && !tolerant) return *end = ManifestEnd::kWaitReset, 0;
  }
}
