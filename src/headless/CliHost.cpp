/*
 * Stands between the wizard and an output stream: texts and positions the wizard sets are stored
 * by MemoryDialogHost, and their changes are printed as JSON lines or plain text. Step is one turn
 * of the event loop that RunUntil repeats: it sleeps until a timer or device event is due, passes
 * device events to the dialog, then fires the due timers. Until Attach has named a dialog, SetText
 * stores texts without printing them. Once EndDialog has set a non-zero result, neither device
 * events nor timers reach the dialog.
 */
#include "headless/CliHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "device/DeviceNotification.h"
#include "texts/Language.h"
#include "texts/StringTable.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

CliHost::CliHost(const Clock& clock, bool json, std::FILE* out)
    : m_clock(clock), m_json(json), m_out(out), m_tty(!json && ::isatty(::fileno(out)) != 0) {}

uint16_t CliHost::SystemLanguageId() const {
  return texts::SystemLanguageId();
}

// One object per line: dump() without an indent escapes line breaks inside strings, so a reader
// can split the output at '\n'. The flush passes each event on at once, even into a pipe.
void CliHost::Emit(const nlohmann::json& event) {
  std::fputs(event.dump().c_str(), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}

void CliHost::Say(const std::string& line) {
  if (m_json) {
    Emit({{"event", "info"}, {"text", line}});
    return;
  }
  // A drawn bar has no line break after it, so without this one the text would be appended to the
  // bar.
  if (m_barDrawn) std::fputc('\n', m_out);
  m_barDrawn = false;
  std::fprintf(m_out, "%s\n", line.c_str());
  std::fflush(m_out);
}

void CliHost::SetText(int id, const std::string& text) {
  // Compared before the base class stores the new text, since afterwards the two would be equal.
  const bool changed = GetText(id) != text;
  MemoryDialogHost::SetText(id, text);
  if (!changed || m_dlg == nullptr) return;
  if (id == ctl::kDownloadText || id == ctl::kUploadText) {
    if (text.empty()) return;
    m_progressText = text;
    DrawProgress();
  } else if (id == ctl::kNoticeText && m_dlg->m_manifesting == 0 && !text.empty()) {
    // The typing animation during manifestation is left to the window.
    if (m_json)
      Emit({{"event", "notice"}, {"text", text}});
    else
      Say(text);
  } else if ((id == ctl::kRowVersionBefore || id == ctl::kRowVersionAfter || id == ctl::kRowFileVersion) &&
             !text.empty()) {
    const char* label = id == ctl::kRowVersionBefore  ? "version before"
                        : id == ctl::kRowVersionAfter ? "version after"
                                                      : "version of the download";
    if (m_json)
      Emit({{"event", "row"}, {"row", label}, {"text", text}});
    else
      Say(std::string(label) + ": " + text);
  } else if (id == ctl::kPartCounter && !text.empty()) {
    if (m_json)
      Emit({{"event", "part"}, {"counter", text}});
    else
      Say("part " + text);
  }
}

void CliHost::ProgressSetPos(int pos) {
  MemoryDialogHost::ProgressSetPos(pos);
  // m_progressPos starts at -1, so a first position of 0 counts as a change too.
  if (pos != m_progressPos) {
    m_progressPos = pos;
    DrawProgress();
  }
}

void CliHost::DrawProgress() {
  if (m_json) {
    Emit({{"event", "progress"}, {"percent", std::max(0, m_progressPos)}, {"text", m_progressText}});
    return;
  }
  if (!m_tty) {
    if (m_progressText == m_lastPrinted) return;  // the bar moved, the text did not
    m_lastPrinted = m_progressText;
    std::fprintf(m_out, "%s\n", m_progressText.c_str());
    std::fflush(m_out);
    return;
  }
  const int width = 40;
  // Position 37 gives 37 * 40 / 100 = 14 '#' and 26 '.'. The clamp keeps both counts from going
  // negative, which std::string would take as a huge length.
  const int filled = std::clamp(m_progressPos, 0, 100) * width / 100;
  // The \r returns to the start of the line, so each bar covers the one before; padding the text
  // to 40 columns wipes out the rest of a longer earlier text.
  std::fprintf(m_out, "\r[%s%s] %3d %%  %-40s", std::string(filled, '#').c_str(),
               std::string(width - filled, '.').c_str(), std::max(0, m_progressPos), m_progressText.c_str());
  std::fflush(m_out);
  m_barDrawn = true;
}

MsgAnswer CliHost::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                              MsgIcon icon) {
  return DetailedMessageBox(text, std::string(), caption, buttons, icon);
}

MsgAnswer CliHost::DetailedMessageBox(const std::string& text, const std::string& details,
                                      const std::string& caption, MsgButtons buttons, MsgIcon) {
  m_messages.push_back(text);
  if (m_json) {
    nlohmann::json box = {{"event", "messagebox"}, {"caption", caption}, {"text", text}, {"answer", "ok"}};
    if (!details.empty()) box["details"] = details;
    Emit(box);
  } else {
    Say("== " + caption + " ==\n" + text + (details.empty() ? "" : "\n" + details) +
        (buttons == MsgButtons::OkCancel ? "\n[OK]" : ""));
  }
  return MsgAnswer::Ok;
}

// Looks the text up in the dialog's current language and compares whole strings, so a message
// shown with values filled in is not found.
bool CliHost::SawMessage(int englishId) const {
  const int offset = m_dlg ? m_dlg->m_langOffset : 0;
  const std::string text = texts::LoadString(englishId + offset);
  return std::find(m_messages.begin(), m_messages.end(), text) != m_messages.end();
}

std::optional<std::string> CliHost::FileDialog(const FileDialogRequest&) {
  return std::nullopt;
}

unsigned CliHost::SetTimer(unsigned id, unsigned intervalMs) {
  // The map has one entry per ID, so setting a running timer again replaces its interval and
  // restarts its time.
  m_timers[id] = {intervalMs, m_clock.NowMs() + intervalMs};
  return id;
}

void CliHost::EndDialog(int result) {
  MemoryDialogHost::EndDialog(result);
  m_timers.clear();
}

void CliHost::Step(uint64_t end) {
  // At 1000 with a timer due at 1020 the wait is 20 ms; with the timer due at 1400 it is 50, the
  // cap, after which RunUntil asks done() again. Anything overdue gives 0.
  uint64_t next = end;
  for (const auto& [id, timer] : m_timers) next = std::min(next, timer.second);
  if (m_events != nullptr)
    if (auto due = m_events->NextDueMs()) next = std::min(next, std::max(*due, m_clock.NowMs()));
  const uint64_t now = m_clock.NowMs();
  const int wait = next > now ? static_cast<int>(std::min<uint64_t>(next - now, 50)) : 0;
  // Without an event source poll gets no descriptor and just sleeps for the wait.
  struct pollfd pfd {
    m_events ? m_events->WaitFd() : -1, POLLIN, 0
  };
  ::poll(pfd.fd >= 0 ? &pfd : nullptr, pfd.fd >= 0 ? 1 : 0, wait);

  if (m_events != nullptr) {
    // EndResult is asked anew for each event, as OnDeviceChange may end the dialog; the remaining
    // events are then taken but dropped.
    for (const DeviceEvent& e : m_events->TakeDueEvents()) {
      const auto view = ReadInterfaceRecord(e.record.data(), e.record.size());
      if (view && IsRegisteredFor(view->interfaceClass) && EndResult() == 0 && m_dlg != nullptr)
        m_dlg->OnDeviceChange(e.type, e.record.data(), e.record.size());
    }
  }
  // Fire every timer that is due, earliest first; a handler may set or kill timers.
  for (;;) {
    // 0 stands for "no timer due", so timers need a non-zero ID. Starting at now + 1 with a strict
    // comparison lets in a timer due in this very millisecond.
    unsigned id = 0;
    uint64_t due = m_clock.NowMs() + 1;
    for (const auto& [tid, timer] : m_timers)
      if (timer.second < due) due = timer.second, id = tid;
    if (id == 0 || EndResult() != 0) break;
    // Re-armed before the handler runs, so that a KillTimer or SetTimer inside OnTimer has the
    // last word. At least 1 ms is added, or a timer with interval 0 would be due again at once and
    // could hold this loop.
    m_timers[id].second = m_clock.NowMs() + std::max(1u, m_timers[id].first);
    if (m_dlg != nullptr) m_dlg->OnTimer(id);
  }
}
