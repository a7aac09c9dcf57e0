#pragma once
// The terminal's traffic in the run log: what each call of the device library asked and
// got, the installation's polls with the terminal's DFU state (identical polls in a row
// kept as one line with a count), so that a log shows where an installation stood when it
// failed. Fed by a RecordingDeviceLibrary around the library the wizard uses.
#include <string>

#include "device/RecordingDeviceLibrary.h"

class TrafficLog {
 public:
  // `inner`: the library the recorded calls went to, asked for the DFU state after each poll.
  explicit TrafficLog(DeviceLibrary& inner) : m_inner(inner) {}
  void operator()(const LibraryCall& call);

 private:
  DeviceLibrary& m_inner;
  std::string m_lastList;  // the terminals listed last: a list is logged when it changes
};

// A poll as a log line: "poll: phase 1 download, 37 %, 0 bytes uploaded, status 0, DFU state
// dfuDNBUSY status 0".
std::string PollLogText(const LibraryCall& poll, const std::string& dfuState, int dfuStatus);
