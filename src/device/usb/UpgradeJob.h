#pragma once
// One installation on the worker thread: run-time to DFU mode and back on the bus, the
// backup upload, the download and manifestation, then the terminal's return with its
// new firmware. Progress and the final status go to UpgradeProgress.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/BackupFile.h"
#include "device/usb/DfuTransfer.h"
#include "device/usb/RuntimeReturn.h"
#include "device/usb/UsbTerminal.h"

// How long a terminal may take to come back after DETACH, a reset or manifestation.
constexpr uint64_t kReenumerationDeadlineMs = 30000;
constexpr uint32_t kRescanIntervalMs = 100;
constexpr uint32_t kWaitSliceMs = 10;
// After a cancel (the program ends), the wait for the terminal's return to run-time mode
// is kept short: the reset has been sent either way.
constexpr uint64_t kCancelReturnMs = 5000;

struct UpgradeRequest {
  UsbTerminal terminal;                // as listed when the installation started
  std::vector<uint8_t> image;          // the part without its DFU suffix
  std::unique_ptr<BackupFile> backup;  // open, or null for none
};

class UpgradeJob {
 public:
  UpgradeJob(UsbTransport& bus, uint16_t vendorId, UpgradeProgress& progress)
      : m_bus(bus), m_vendorId(vendorId), m_progress(progress) {}

  void Run(UpgradeRequest request);

  // Before Run, on the thread that starts it: the new installation may be stopped again.
  void Prepare() { m_stage = kUntouched; }
  // From other threads.
  void Cancel() { m_cancel = true; }
  // Stops the installation while the flash is untouched (before the download): the worker
  // aborts the transfer, returns the terminal to run-time mode and ends with
  // kStatusStoppedUntouched. False once the download has begun or the installation ended.
  bool Abort() {
    int expected = kUntouched;
    return m_stage.compare_exchange_strong(expected, kStopping) || expected == kStopping;
  }
  // A device of the maker arrived or left; `productId` and `instance` name it.
  void NoteBusChange(bool arrival, uint16_t productId, const std::string& instance);

 private:
  int32_t Execute(UpgradeRequest& request, std::string* failure);
  int32_t DetachToDfu(const UsbTerminal& terminal, std::string* failure);
  int32_t RunDfuMode(const UsbTerminal& terminal, UpgradeRequest& request, std::string* failure);
  // After a failure in DFU mode: the terminal back to run-time mode; `failure` says how.
  void ReturnAfterFailure(const UsbTerminal& terminal, std::string* failure);
  // Waits until the same terminal is on the bus in the given mode: the re-enumeration
  // deadline, or `waitMs` when given; a cancel ends the wait unless it is already one.
  std::optional<UsbTerminal> WaitFor(const UsbTerminal& like, bool dfuMode, uint64_t waitMs = 0);
  int32_t CheckInterrupted(std::string* failure);
  // Cancelled, or stopped by Abort: waits end and the terminal is sent back.
  bool Stopping() const { return m_cancel || m_stage == kStopping; }
  // The worker moves on to what changes the flash (or ends); false when Abort came first.
  bool Commit() {
    int expected = kUntouched;
    return m_stage.compare_exchange_strong(expected, kCommitted) || expected == kCommitted;
  }

  UsbTransport& m_bus;
  uint16_t m_vendorId;
  UpgradeProgress& m_progress;
  std::atomic<bool> m_cancel{false};
  // Who decides first, the worker moving on to the download or an Abort, wins: one atomic
  // state, so an abort is never granted once a block may have been written.
  enum Stage : int { kUntouched, kCommitted, kStopping };
  std::atomic<int> m_stage{kUntouched};
  int m_backupErrno = 0;  // why the backup could not be written (worker thread only)
  std::atomic<bool> m_arrivalNoted{false};
  std::atomic<bool> m_departureNoted{false};
  // The terminal in DFU mode while data moves, for matching departures.
  struct Active {
    bool set = false;
    uint16_t productId = 0;
    uint8_t busNumber = 0;
    uint8_t address = 0;
    std::string instance;
  };
  void SetActive(Active active);
  Active GetActive();
  std::mutex m_activeMutex;
  Active m_active;
};
