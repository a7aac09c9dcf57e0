#pragma once
// The DFU-mode steps of an installation over a claimed interface: getting to dfuIDLE,
// upload, download with GETSTATUS polling, manifestation. Each returns the final status:
// 0 on success, else -90 + the device's bStatus or a host condition (-73..-70), with a
// line for the log in `failure`.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "device/usb/DfuChannel.h"
#include "device/usb/UpgradeProgress.h"

// How long a device may stay busy with one block, with getting to dfuIDLE or with
// manifestation, the waits it asks for included.
constexpr uint64_t kBusyLimitMs = 120000;
// The whole download may take the busy limit once and this much more per block.
constexpr uint64_t kBlockAllowanceMs = 1000;
// The longest single wait on a bwPollTimeout: 24 bits of milliseconds (4.6 hours) would
// outlast every deadline, and no terminal needs longer between two polls.
constexpr uint32_t kMaxPollWaitMs = 10000;
// A device that stays busy and asks for no wait is polled at once this many times in a
// row, then no more often than every kMinPollIntervalMs.
constexpr int kImmediatePolls = 8;
constexpr uint32_t kMinPollIntervalMs = 10;
// Waits are cut into slices of this length to notice a cancel or the terminal leaving.
constexpr uint32_t kPollSliceMs = 20;

struct DfuContext {
  DfuChannel& channel;
  UsbTransport& bus;  // its clock
  UpgradeProgress& progress;
  // Asked between blocks: 0 goes on, else the final status to stop with (the terminal
  // left the bus, or the library is shutting down); it then sets `failure` itself.
  std::function<int32_t(std::string* failure)> interrupted;
  std::string failure;
};

// The block size to use: wTransferSize, capped by what a control transfer may carry,
// bMaxPacketSize0 when the descriptor gives none.
uint16_t EffectiveTransferSize(const UsbDeviceRef& device);

// From any state of DFU mode to dfuIDLE: CLRSTATUS out of dfuERROR, ABORT out of the idle
// sub-states, waiting out busy ones until `deadlineMs` (0: the busy limit from now).
int32_t EnsureDfuIdle(DfuContext& ctx, uint64_t deadlineMs = 0);

// UPLOAD until a reply is shorter than requested; `sink` stores each block and returns
// false when it cannot.
int32_t UploadImage(DfuContext& ctx, uint16_t transferSize,
                    const std::function<bool(const uint8_t*, size_t)>& sink);

// DNLOAD of `data` in blocks, numbered from 0 and wrapping past 65535. `nextBlock` gets
// the number of the block that follows.
int32_t DownloadImage(DfuContext& ctx, const uint8_t* data, size_t length, uint16_t transferSize,
                      uint16_t* nextBlock);

enum class ManifestEnd {
  kIdle,       // tolerant device back in dfuIDLE: a reset starts the new firmware
  kWaitReset,  // waits for the host's reset
  kLeftBus,    // the device went away by itself
};

// The zero-length DNLOAD and manifestation, until the device is done with it.
int32_t Manifest(DfuContext& ctx, uint16_t block, bool tolerant, ManifestEnd* end);
