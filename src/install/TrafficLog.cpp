/*
 * Turns recorded device library calls into lines of the run log. Status polls go through
 * PollLogText to runlog::PollLine, which folds repeats; terminal lists are written only when their
 * ids change; other calls are written with arguments, output and result, except bus notifications.
 */
#include "install/TrafficLog.h"

#include "install/RunLog.h"

namespace {

const char* PhaseName(uint32_t phase) {
  switch (phase) {
    case kPhaseInit: return "initialisation";
    case kPhaseDownload: return "download";
    case kPhaseUpload: return "upload";
    case kPhaseManifest: return "manifestation";
    case kPhasePin: return "PIN";
    default: return "unknown";
  }
}

// Device texts may hold any byte: never let one stop the log.
std::string Compact(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A key that is missing or holds no number counts as 0, so an incomplete poll still gives a line.
uint32_t Number(const nlohmann::json& out, const char* key) {
  return out.contains(key) && out[key].is_number() ? out[key].get<uint32_t>() : 0;
}

}  // namespace

std::string PollLogText(const LibraryCall& poll, const std::string& dfuState, int dfuStatus) {
  const uint32_t phase = Number(poll.out, "phase");
  const int32_t status = poll.out.contains("status") ? poll.out["status"].get<int32_t>() : 0;
  std::string text = "poll: phase " + std::to_string(phase) + " " + PhaseName(phase) + ", " +
                     std::to_string(Number(poll.out, "percent")) + " %, " +
                     std::to_string(Number(poll.out, "bytes")) + " bytes uploaded, status " +
                     std::to_string(status);
  text += dfuState.empty() ? ", no DFU state yet"
                           : ", DFU state " + dfuState + " status " + std::to_string(dfuStatus);
  if (poll.result != 0) text += ", ended";
  return text;
}

void TrafficLog::operator()(const LibraryCall& call) {
  if (call.name == "GetUpgradeStatus") {
    std::string state;
    uint8_t status = 0;
    // Without a state to report, the empty string makes PollLogText write "no DFU state yet".
    if (!m_inner.LastDfuState(&state, &status)) state.clear();
    runlog::PollLine(PollLogText(call, state, status));
    return;
  }
  if (call.name == "ListVESKDevices") {
    if (!call.args.value("buffers", false)) return;  // the size query
    const std::string list = Compact(call.out.value("ids", nlohmann::json::array()));
    // Only the ids are compared, so a changed description alone is not logged. The last list
    // starts as an empty string and an empty array is "[]", so a first listing without terminals
    // is still logged.
    if (list == m_lastList) return;
    m_lastList = list;
    runlog::Line("terminals listed: " + Compact(call.out.value("descriptions", nlohmann::json::array())) +
                 " ids " + list);
    return;
  }
  // Bus notifications are logged by the wizard as they arrive, all of them.
  if (call.name == "ConfigurationChange") return;
  runlog::Line(call.name + " " + Compact(call.args) + " -> " + Compact(call.out) + " result " +
               HexText(call.result));
}
