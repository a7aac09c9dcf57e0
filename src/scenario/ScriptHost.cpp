#include "scenario/ScriptHost.h"

#include <algorithm>
#include <limits>

#include "device/DeviceNotification.h"
#include "wizard/ControlTable.h"
#include "wizard/ZOZIUpgradeDlg.h"

namespace {

const char* IconName(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Information: return "information";
    case MsgIcon::Question: return "question";
    case MsgIcon::Error: return "error";
    default: return "none";
  }
}

const char* EventName(uint32_t type) {
  switch (type) {
    case kDbtDeviceArrival: return "arrival";
    case kDbtDeviceRemoveComplete: return "removal";
    default: return "other";
  }
}

}  // namespace

ScriptHost::ScriptHost(VirtualClock& clock, Transcript& transcript, uint16_t languageId)
    : m_clock(clock), m_transcript(transcript), m_languageId(languageId) {}

MsgAnswer ScriptHost::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                                 MsgIcon icon) {
  return DetailedMessageBox(text, std::string(), caption, buttons, icon);
}

MsgAnswer ScriptHost::DetailedMessageBox(const std::string& text, const std::string& details,
                                         const std::string& caption, MsgButtons buttons, MsgIcon icon) {
  QueuedAnswer answer;
  if (!m_answers.empty()) {
    answer = m_answers.front();
    m_answers.pop_front();
  }
  // A box with only OK can only be answered with OK.
  if (buttons == MsgButtons::Ok) answer.answer = MsgAnswer::Ok;
  nlohmann::json box = {{"event", "messagebox"},
                        {"caption", caption},
                        {"text", text},
                        {"icon", IconName(icon)},
                        {"buttons", buttons == MsgButtons::Ok ? "ok" : "ok-cancel"},
                        {"answer", answer.answer == MsgAnswer::Ok ? "ok" : "cancel"}};
  if (!details.empty()) box["details"] = details;
  Record(std::move(box));
  // The box is modal but the message loop runs on: timers and notifications arrive.
  if (answer.openForMs > 0) Advance(answer.openForMs);
  return answer.answer;
}

std::optional<std::string> ScriptHost::FileDialog(const FileDialogRequest& request) {
  std::optional<std::string> path;
  if (!m_files.empty()) {
    path = m_files.front();
    m_files.pop_front();
  }
  Record({{"event", "filedialog"},
          {"kind", request.save ? "save" : "open"},
          {"defaultExtension", request.defaultExtension},
          {"initialName", request.initialName},
          {"filter", request.filter},
          {"fileMustExist", request.fileMustExist},
          {"answer", path ? nlohmann::json(*path) : nlohmann::json(nullptr)}});
  return path;
}

void ScriptHost::ShowAboutBox() {
  Record({{"event", "about"},
          {"caption", "Info VESK 710 M online Firmware-Update"},
          {"text", "VESK 710 M online Firmware-Update\nVersion 1.0.0.0"}});
}

unsigned ScriptHost::SetTimer(unsigned id, unsigned intervalMs) {
  m_timers[id] = Timer{intervalMs, m_clock.NowMs() + intervalMs, m_timerOrder++};
  return id;
}

void ScriptHost::KillTimer(unsigned id) {
  m_timers.erase(id);
}

NotifyHandle ScriptHost::RegisterDeviceNotification(const std::string& interfaceClass) {
  const NotifyHandle handle = MemoryDialogHost::RegisterDeviceNotification(interfaceClass);
  Record({{"event", "register"}, {"class", interfaceClass}, {"handle", handle}});
  return handle;
}

bool ScriptHost::UnregisterDeviceNotification(NotifyHandle handle) {
  const bool ok = MemoryDialogHost::UnregisterDeviceNotification(handle);
  Record({{"event", "unregister"}, {"handle", handle}, {"ok", ok}});
  return ok;
}

void ScriptHost::EndDialog(int result) {
  MemoryDialogHost::EndDialog(result);
  m_timers.clear();
  Record({{"event", "end"}, {"result", result == kDialogOk ? "ok" : "cancel"}});
}

void ScriptHost::DeliverDeviceEvent(const DeviceEvent& event) {
  const auto view = ReadInterfaceRecord(event.record.data(), event.record.size());
  const bool registered = view && IsRegisteredFor(view->interfaceClass);
  Record({{"event", "device"},
          {"type", EventName(event.type)},
          {"name", view ? view->name : std::string()},
          {"delivered", registered && !Ended()}});
  if (registered && !Ended() && m_dlg != nullptr)
    m_dlg->OnDeviceChange(event.type, event.record.data(), event.record.size());
}

void ScriptHost::Advance(uint64_t ms) {
  const uint64_t end = m_clock.NowMs() + ms;
  while (!Ended()) {
    // The earliest of the timers and the bus events; timers first on a tie.
    uint64_t next = std::numeric_limits<uint64_t>::max();
    unsigned timerId = 0;
    uint64_t order = std::numeric_limits<uint64_t>::max();
    for (const auto& [id, timer] : m_timers) {
      if (timer.due < next || (timer.due == next && timer.order < order)) {
        next = timer.due;
        timerId = id;
        order = timer.order;
      }
    }
    const std::optional<uint64_t> eventDue = m_events ? m_events->NextDueMs() : std::nullopt;
    const bool eventFirst = eventDue && *eventDue < next;
    if (eventFirst) next = *eventDue;
    if (next > end) break;
    if (next > m_clock.NowMs()) m_clock.Set(next);
    if (eventFirst) {
      for (const DeviceEvent& e : m_events->TakeDueEvents()) DeliverDeviceEvent(e);
      continue;
    }
    Timer& timer = m_timers[timerId];
    timer.due = m_clock.NowMs() + std::max(1u, timer.interval);
    timer.order = m_timerOrder++;
    if (m_dlg != nullptr) m_dlg->OnTimer(timerId);
  }
  if (!Ended() && m_clock.NowMs() < end) m_clock.Set(end);
}

nlohmann::json ScriptHost::Snapshot(const std::vector<int>& ids) const {
  nlohmann::json controls = nlohmann::json::object();
  std::vector<int> which = ids;
  if (which.empty())
    for (const ControlSpec& c : WizardControls()) which.push_back(c.id);
  for (int id : which) {
    const ControlState& c = m_controls[id];
    nlohmann::json state = {{"text", c.text}, {"visible", c.visible}, {"enabled", c.enabled}};
    if (id == 1012) state["checked"] = c.checked;
    if (id == 1005) state["pos"] = ProgressPos();
    if (id == 1003) {
      nlohmann::json columns = nlohmann::json::array();
      for (size_t i = 0; i < Columns().size(); ++i)
        columns.push_back(
            {{"header", Columns()[i]}, {"width", i < ColumnWidths().size() ? ColumnWidths()[i] : 0}});
      state["columns"] = columns;
      state["rows"] = Rows();
      // Only where a row has one: most lists have none.
      if (std::any_of(RowNotes().begin(), RowNotes().end(), [](const std::string& n) { return !n.empty(); }))
        state["notes"] = RowNotes();
      state["selected"] = ListSelectedRow();
    }
    if (id == 1004 || id == 1013) {
      state["items"] = m_combos.count(id) ? m_combos.at(id).items : std::vector<std::string>{};
      state["selected"] = ComboSelected(id);
    }
    controls[std::to_string(id)] = state;
  }
  return {
      {"event", "snapshot"}, {"controls", controls}, {"caption", Caption()}, {"waitCursor", WaitDepth() > 0}};
}
