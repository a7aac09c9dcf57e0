#pragma once
// The state of a running installation, written by the worker and read by
// GetUpgradeStatus on the user-interface thread; every read is one consistent snapshot.
#include <cstdint>
#include <mutex>
#include <string>

#include "device/DeviceLibrary.h"
#include "device/usb/DfuProtocol.h"

struct UpgradeSnapshot {
  uint32_t bytes = 0;    // uploaded into the backup file
  uint32_t percent = 0;  // of the download
  uint32_t phase = kPhaseInit;
  int32_t status = 0;  // final status once ended, 0 = success
  bool ended = false;
  bool hasDfuStatus = false;  // a GETSTATUS was answered
  dfu::StatusReply lastDfu;   // the last one
  std::string failure;        // what went wrong, for the log
  FailureCause cause = FailureCause::kNone;
};

class UpgradeProgress {
 public:
  UpgradeSnapshot Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
  }
  void Start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = UpgradeSnapshot{};
  }
  void SetPhase(uint32_t phase) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.phase = phase;
  }
  void SetBytes(uint32_t bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.bytes = bytes;
  }
  void SetPercent(uint32_t percent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.percent = percent;
  }
  void NoteDfu(const dfu::StatusReply& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.lastDfu = reply;
    m_state.hasDfuStatus = true;
  }
  void Finish(int32_t status, std::string failure, FailureCause cause = FailureCause::kNone) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.status = status;
    m_state.failure = std::move(failure);
    m_state.cause = cause;
    m_state.ended = true;
  }

 private:
  mutable std::mutex m_mutex;
  UpgradeSnapshot m_state;
};
