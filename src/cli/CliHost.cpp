#include "cli/CliHost.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "base/PrintableText.h"
#include "base/TimeStamp.h"
#include "cli/CliWording.h"
#include "cli/TerminalSize.h"
#include "device/DeviceNotification.h"
#include "install/RunLog.h"
#include "texts/Language.h"
#include "texts/StringTable.h"
#include "texts/TextWrap.h"
#include "wizard/ControlIds.h"
#include "wizard/ZOZIUpgradeDlg.h"

std::string EventTimeStamp() {
  return UtcTimeText(true);
}

namespace {

void PollWait(int fd, int ms) {
  struct pollfd pfd {
    fd, POLLIN, 0
  };
  ::poll(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, ms);
}

}  // namespace

std::string BarLine(const std::string& text, int percent, size_t columns) {
  constexpr size_t kLongestBar = 40;
  constexpr size_t kShortestBar = 10;
  const size_t usable = columns > 1 ? columns - 1 : 1;
  // Room for "Download: 100 %" at least, so that the bar keeps its length while the figure grows.
  const size_t textColumns = std::max<size_t>(texts::DisplayWidth(text), 16);
  // "[" bar "] " text: the text keeps its room, the bar shrinks; too narrow, the text alone.
  if (usable < textColumns + 3 + kShortestBar) return texts::FitWidth(text, usable);
  const size_t width = std::min(kLongestBar, usable - textColumns - 3);
  const size_t filled = static_cast<size_t>(std::clamp(percent, 0, 100)) * width / 100;
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " + text;
}

CliHost::CliHost(const Clock& clock, bool json, std::FILE* out, std::FILE* err)
    : m_clock(clock),
      m_json(json),
      m_out(out),
      m_err(err),
      m_tty(!json && ::isatty(::fileno(out)) != 0),
      m_wait(PollWait) {
  if (m_tty) WatchTerminalResize();
}

texts::Language CliHost::Language() const {
  return texts::LanguageFromId(SystemLanguageId());
}

uint16_t CliHost::SystemLanguageId() const {
  return texts::SystemLanguageId();
}

void CliHost::Emit(nlohmann::json event) {
  if (m_quiet && event["event"] != "error" && event["event"] != "result") return;
  nlohmann::json line = {{"event", event["event"]}, {"time", EventTimeStamp()}};
  const std::string part = PartText();
  line["part"] = part.empty() ? nlohmann::json(nullptr) : nlohmann::json(part);
  line["phase"] = Phase();
  for (auto& [key, value] : event.items())
    if (key != "event") line[key] = value;
  std::fputs(line.dump().c_str(), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}

void CliHost::EndBar() {
  if (m_barDrawn) std::fputc('\n', m_out);
  m_barDrawn = false;
  m_barColumns = 0;
}

// On a terminal a long line breaks between words, never inside one; piped it stays one line
// for the programs that read it.
std::string CliHost::Fitted(const std::string& text) {
  if (!m_tty) return text;
  if (m_columns == 0) m_columns = TerminalSizeOf(::fileno(m_out)).columns;
  if (m_columns < 20) return text;
  const size_t width = static_cast<size_t>(m_columns) - 1;
  std::string fitted;
  size_t from = 0;
  for (;;) {
    const size_t end = text.find('\n', from);
    const std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    std::string wrapped =
        texts::DisplayWidth(line) > width ? texts::WrapWords(line, 0, 2, width) : line + "\n";
    fitted += wrapped;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  if (!fitted.empty()) fitted.pop_back();
  return fitted;
}

void CliHost::Say(const std::string& line) {
  if (m_json) {
    Emit({{"event", "info"}, {"text", line}});
    return;
  }
  if (m_quiet) return;
  EndBar();
  // IDs, file names and the terminal's strings are in it: nothing of them acts on a terminal.
  std::fprintf(m_out, "%s\n", Fitted(texts::PrintableLines(line)).c_str());
  std::fflush(m_out);
}

void CliHost::SayResult(const std::string& line) {
  const bool quiet = m_quiet;
  m_quiet = false;
  Say(line);
  m_quiet = quiet;
}

void CliHost::Warn(const std::string& line) {
  runlog::Line(line);
  if (m_json) {
    Emit({{"event", "error"}, {"text", line}});
    return;
  }
  EndBar();
  std::fflush(m_out);
  std::fprintf(m_err, "%s\n", Fitted(texts::PrintableLines(line)).c_str());
  std::fflush(m_err);
}

// A notice is printed once per part, however often the wizard shows it again.
void CliHost::PrintOnce(const std::string& text) {
  if (PartText() != m_printedPart) {
    m_printedPart = PartText();
    m_printed.clear();
  }
  if (!m_printed.insert(text).second) return;
  if (m_json) {
    Emit({{"event", "notice"}, {"text", text}});
    return;
  }
  // A notice that only lost its first lines (the PIN prompt without the note before it) says
  // nothing new; one that only grew (the firmware version appended) prints what was added.
  const bool shrank = m_lastNotice.size() > text.size() &&
                      m_lastNotice.compare(m_lastNotice.size() - text.size(), text.size(), text) == 0;
  if (shrank) {
    m_lastNotice = text;
    return;
  }
  std::string shown = text;
  if (!m_lastNotice.empty() && text.size() > m_lastNotice.size() && text.rfind(m_lastNotice, 0) == 0) {
    shown = text.substr(m_lastNotice.size());
    shown.erase(0, shown.find_first_not_of("\n"));
  }
  m_lastNotice = text;
  shown = CliWizardText(shown, Language());
  if (!shown.empty()) Say(shown);
}

void CliHost::SetText(int id, const std::string& text) {
  const bool changed = GetText(id) != text;
  MemoryDialogHost::SetText(id, text);
  if (!changed || m_dlg == nullptr) return;
  if (id == ctl::kDownloadText || id == ctl::kUploadText) {
    if (text.empty() && id == ctl::kDownloadText) m_progressText.clear();  // the next part starts afresh
    if (text.empty()) return;
    m_progressText = text;
    DrawProgress();
  } else if (id == ctl::kNoticeText && m_dlg->m_manifesting == 0 && !text.empty()) {
    // The typing animation during manifestation is left to the window.
    PrintOnce(text);
  } else if ((id == ctl::kRowVersionBefore || id == ctl::kRowVersionAfter || id == ctl::kRowFileVersion) &&
             !text.empty()) {
    const char* label = id == ctl::kRowVersionBefore  ? "version before"
                        : id == ctl::kRowVersionAfter ? "version after"
                                                      : "version of the download";
    const CliLabel shown = id == ctl::kRowVersionBefore  ? CliLabel::VersionBefore
                           : id == ctl::kRowVersionAfter ? CliLabel::VersionAfter
                                                         : CliLabel::VersionOfDownload;
    if (m_json)
      Emit({{"event", "row"}, {"row", label}, {"text", text}});
    else
      Say(CliLabelText(shown, Language()) + ": " + text);
  }
}

void CliHost::AnnouncePart() {
  const std::string part = PartText();
  if (part.empty() || part == m_announcedPart) return;
  m_announcedPart = part;
  if (m_json)
    Emit({{"event", "part"}, {"counter", part}});
  else
    Say(CliLabelText(CliLabel::Part, Language()) + " " + part);
}

void CliHost::ProgressSetPos(int pos) {
  MemoryDialogHost::ProgressSetPos(pos);
  if (pos != m_progressPos) {
    m_progressPos = pos;
    DrawProgress();
  }
}

void CliHost::DrawProgress() {
  if (m_progressText.empty() || m_quiet || m_dlg == nullptr) return;
  // The numbers are the attempt's, set before the wizard showed the text: an upload counts
  // bytes and has no percentage.
  const AttemptProgress& progress = m_dlg->m_attempt.Progress();
  const int percent = progress.percent;
  if (m_json) {
    if (m_progressText == m_lastLineText) return;  // the bar moved, the text did not
    m_lastLineText = m_progressText;
    nlohmann::json event = {
        {"event", "progress"}, {"text", m_progressText}, {"kind", PhaseWord(progress.kind)}};
    event["percent"] = percent >= 0 ? nlohmann::json(percent) : nlohmann::json(nullptr);
    if (progress.bytes) event["bytes"] = *progress.bytes;
    Emit(event);
    return;
  }
  if (!m_tty) {
    // Piped: a line when the kind changes, per 10 % step, or at most once a second.
    const uint64_t now = m_clock.NowMs();
    const std::string kind = PhaseWord(progress.kind);
    const bool newKind = kind != m_lastLineKind;
    const bool tenPercent = percent >= 0 && percent / 10 != m_lastLinePercent / 10;
    const bool second = now >= m_lastLineMs + 1000 && m_progressText != m_lastLineText;
    if (!newKind && !tenPercent && !second) return;
    m_lastLineKind = kind;
    m_lastLineText = m_progressText;
    m_lastLinePercent = percent;
    m_lastLineMs = now;
    std::fprintf(m_out, "%s\n", m_progressText.c_str());
    std::fflush(m_out);
    return;
  }
  if (m_columns == 0) m_columns = TerminalSizeOf(::fileno(m_out)).columns;
  std::string line = BarLine(m_progressText, percent >= 0 ? percent : std::clamp(m_progressPos, 0, 100),
                             static_cast<size_t>(m_columns));
  // Spaces over what the last, longer line left; never up to the last column, where the
  // terminal would wrap and the next \r land on a new row.
  const size_t columns = texts::DisplayWidth(line);
  if (columns < m_barColumns) line += std::string(m_barColumns - columns, ' ');
  m_barColumns = columns;
  std::fprintf(m_out, "\r%s", line.c_str());
  std::fflush(m_out);
  m_barDrawn = true;
}

MsgAnswer CliHost::MessageBox(const std::string& text, const std::string& caption, MsgButtons buttons,
                              MsgIcon icon) {
  return DetailedMessageBox(text, std::string(), caption, buttons, icon);
}

MsgAnswer CliHost::DetailedMessageBox(const std::string& text, const std::string& details,
                                      const std::string& caption, MsgButtons buttons, MsgIcon icon) {
  if (icon != MsgIcon::Error) runlog::Line("message: " + text);  // an error one is logged as a warning
  if (m_json) {
    nlohmann::json box = {{"event", "messagebox"}, {"caption", caption}, {"text", text}, {"answer", "ok"}};
    if (!details.empty()) box["details"] = details;
    Emit(box);
  } else {
    // The window's instructions give way to what the command line does; a box left empty is
    // not printed at all.
    const std::string shown = CliWizardText(text, Language());
    if (shown.empty()) return MsgAnswer::Ok;
    const std::string box =
        "== " + caption + " ==\n" + shown + (details.empty() ? "" : "\n" + details) +
        (buttons != MsgButtons::Ok ? "\n" + CliLabelText(CliLabel::Answered, Language()) : "");
    if (icon == MsgIcon::Error)
      Warn(box);
    else
      Say(box);
  }
  return MsgAnswer::Ok;
}

std::optional<std::string> CliHost::FileDialog(const FileDialogRequest&) {
  return std::nullopt;
}

bool CliHost::HasTimers() const {
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [](const auto& timer) { return timer.first != ctl::kTimerBusyNote; });
}

unsigned CliHost::SetTimer(unsigned id, unsigned intervalMs) {
  m_timers[id] = {intervalMs, m_clock.NowMs() + intervalMs};
  return id;
}

void CliHost::EndDialog(int result) {
  MemoryDialogHost::EndDialog(result);
  m_timers.clear();
}

void CliHost::Step(uint64_t end) {
  if (m_beat) m_beat();
  if (m_tty && TakeTerminalResize()) {
    m_columns = 0;  // asked again at the next draw
    if (m_barDrawn) {
      // The old line may have wrapped in the narrower window: start the bar on a row of its own.
      EndBar();
      DrawProgress();
    }
  }
  uint64_t next = end;
  for (const auto& [id, timer] : m_timers) next = std::min(next, timer.second);
  if (m_events != nullptr)
    if (auto due = m_events->NextDueMs()) next = std::min(next, std::max(*due, m_clock.NowMs()));
  const uint64_t now = m_clock.NowMs();
  const int wait = next > now ? static_cast<int>(std::min<uint64_t>(next - now, 50)) : 0;
  m_wait(m_events ? m_events->WaitFd() : -1, wait);

  if (m_events != nullptr) {
    for (const DeviceEvent& e : m_events->TakeDueEvents()) {
      const auto view = ReadInterfaceRecord(e.record.data(), e.record.size());
      if (view && IsRegisteredFor(view->interfaceClass) && EndResult() == 0 && m_dlg != nullptr)
        m_dlg->OnDeviceChange(e.type, e.record.data(), e.record.size());
    }
  }
  // Fire every timer that is due, earliest first; a handler may set or kill timers.
  for (;;) {
    unsigned id = 0;
    uint64_t due = m_clock.NowMs() + 1;
    for (const auto& [tid, timer] : m_timers)
      if (timer.second < due) due = timer.second, id = tid;
    if (id == 0 || EndResult() != 0) break;
    m_timers[id].second = m_clock.NowMs() + std::max(1u, m_timers[id].first);
    if (m_dlg != nullptr) m_dlg->OnTimer(id);
  }
}
