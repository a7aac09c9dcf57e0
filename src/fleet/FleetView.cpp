#include "fleet/FleetView.h"

#include <unistd.h>

#include <algorithm>

#include "base/PrintableText.h"
#include "cli/CliHost.h"
#include "cli/CliWording.h"
#include "texts/FleetTexts.h"
#include "texts/TextWrap.h"

using texts::PrintableText;

namespace {

using texts::PrintableText;

constexpr uint64_t kRedrawMs = 200;  // the tty lines at most five times a second

std::string Field(const nlohmann::json& event, const char* key) {
  const auto it = event.find(key);
  return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string Seconds(const TerminalReport& r, uint64_t nowMs) {
  if (r.startMs == 0) return "-";
  const uint64_t end = r.endMs != 0 ? r.endMs : nowMs;
  return std::to_string((end - r.startMs + 500) / 1000) + " s";
}

// A message of several lines as one line of the table's notes.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
    line += c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::string FleetView::ResultText(const TerminalReport& report) const {
  const std::string reason = report.ReasonIn(m_language);
  return CliLabelText(CliLabel::Result, m_language) + ": " + CliOutcomeText(report.outcome, m_language) +
         (reason.empty() ? "" : " (" + OneLine(reason) + ")");
}

std::string FleetView::PartText(const std::string& part) const {
  return CliLabelText(CliLabel::Part, m_language) + " " + part;
}

// In English the events' own phase words, as the documents show them.
std::string FleetView::PhaseText(const std::string& phase) const {
  return m_language == texts::Language::English ? phase : texts::FleetPhaseText(phase, m_language);
}

FleetView::FleetView(bool json, bool quiet, std::FILE* out, std::FILE* err, texts::Language language)
    : m_json(json),
      m_quiet(quiet),
      m_language(language),
      m_out(out),
      m_err(err),
      m_tty(!json && !quiet && ::isatty(::fileno(out)) != 0) {
  if (m_tty) WatchTerminalResize();
}

void FleetView::Begin(const std::vector<TerminalReport>* reports) {
  m_reports = reports;
  m_dirty = true;
  Draw();
}

void FleetView::Emit(nlohmann::json event, const TerminalReport* report) {
  if (report != nullptr) {
    // The terminal right after the kind, as the first thing a reader filters on.
    nlohmann::json line = {{"event", event["event"]}, {"terminal", report->id}};
    line.update(event);
    event = std::move(line);
  }
  if (!event.contains("time")) event["time"] = EventTimeStamp();
  std::fprintf(m_out, "%s\n", event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  std::fflush(m_out);
}

void FleetView::Above(const std::string& text, bool error) {
  if (m_tty && m_drawnLines > 0) {
    std::fprintf(m_out, "\x1b[%dA\r\x1b[J", m_drawnLines);  // the block goes, the line takes its place
    m_drawnLines = 0;
    m_dirty = true;
  }
  std::FILE* to = error ? m_err : m_out;
  std::fflush(m_out);
  // On a terminal a line longer than it breaks between words, not inside one.
  std::string shown = text + "\n";
  if (m_tty) {
    if (m_size.columns == 0) m_size = TerminalSizeOf(::fileno(m_out));
    const size_t width = m_size.columns > 20 ? static_cast<size_t>(m_size.columns) - 1 : 0;
    if (width > 0 && text.find('\n') == std::string::npos && texts::DisplayWidth(text) > width)
      shown = texts::WrapWords(text, 0, 2, width);
  }
  std::fputs(shown.c_str(), to);
  std::fflush(to);
  if (m_tty) Draw();
}

void FleetView::Line(const TerminalReport& report, const std::string& text, bool error) {
  std::string prefixed;
  size_t from = 0;
  const std::string id = PrintableText(report.id);
  // A text of several lines keeps the ID on each.
  for (size_t nl; from <= text.size(); from = nl + 1) {
    nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    prefixed += (prefixed.empty() ? "" : "\n") + id + ": " + PrintableText(text.substr(from, nl - from));
  }
  Above(prefixed, error);
}

void FleetView::Event(const TerminalReport& report, const nlohmann::json& event) {
  m_dirty = true;
  const std::string kind = Field(event, "event");
  if (m_quiet) {
    // The report has taken the event in; the table at the end shows the results.
    if (m_json && (kind == "error" || kind == "result")) Emit(event, &report);
    // A terminal that did not end verified is a problem, said as it ends.
    if (!m_json && kind == "error") Line(report, Field(event, "text"), true);
    if (!m_json && kind == "result" && report.exitCode != 0) Line(report, ResultText(report), true);
    return;
  }
  if (m_json) {
    Emit(event, &report);
    return;
  }
  const std::string& phase = report.phase;
  const bool phaseChanged = m_lastPhase[report.id] != phase;
  m_lastPhase[report.id] = phase;
  if (m_tty) {
    // The lines show progress and phase; what lasts is printed above them.
    if (kind == "error") Line(report, Field(event, "text"), true);
    if (kind == "backup")
      Line(report, CliLabelText(CliLabel::BackupBeforePart, m_language) + " " + report.part + ": " +
                       Field(event, "file"));
    return;
  }
  if (phaseChanged && phase == "pin")
    Line(report,
         PartText(report.part) + ": " + texts::FleetTextFor(texts::FleetText::ConsolePinPrompt, m_language));
  if (kind == "info" || kind == "notice") {
    Line(report, Field(event, "text"));
  } else if (kind == "error") {
    Line(report, Field(event, "text"), true);
  } else if (kind == "messagebox") {
    const std::string details = Field(event, "details");
    Line(report, "== " + Field(event, "caption") + " ==\n" + Field(event, "text") +
                     (details.empty() ? "" : "\n" + details));
  } else if (kind == "part") {
    Line(report, PartText(Field(event, "counter")));
  } else if (kind == "row") {
    Line(report, Field(event, "row") + ": " + CompactVersionText(Field(event, "text")));
  } else if (kind == "backup") {
    Line(report, CliLabelText(CliLabel::BackupBeforePart, m_language) + " " + report.part + ": " +
                     Field(event, "file"));
  } else if (kind == "progress") {
    // As the single run does when piped: a line per 10 % of each kind of progress.
    const std::string text = Field(event, "text");
    const std::string progressKind = Field(event, "kind");
    int& last = m_lastPercent[report.id];
    if (m_lastProgress[report.id] != progressKind || report.percent < 0 || report.percent >= last + 10 ||
        report.percent == 100 || report.percent < last) {
      m_lastProgress[report.id] = progressKind;
      last = report.percent;
      Line(report, text);
    }
  } else if (kind == "result") {
    Line(report, ResultText(report));
  }
}

void FleetView::ErrorLine(const TerminalReport& report, const std::string& line) {
  if (m_json) {
    Emit({{"event", "error"}, {"part", nullptr}, {"phase", report.phase}, {"text", line}}, &report);
    return;
  }
  Line(report, line, true);
}

void FleetView::Decided(const TerminalReport& report) {
  m_dirty = true;
  if (m_json) {
    Emit({{"event", "result"},
          {"part", report.part.empty() ? nlohmann::json(nullptr) : nlohmann::json(report.part)},
          {"phase", "end"},
          {"outcome", report.outcome},
          {"exitCode", report.exitCode},
          {"reason", report.reason}},
         &report);
    return;
  }
  if (!m_quiet || report.exitCode != 0) Line(report, ResultText(report), report.exitCode != 0);
}

void FleetView::Note(const std::string& text) {
  if (m_json) {
    Emit({{"event", "info"}, {"part", nullptr}, {"phase", "start"}, {"text", text}}, nullptr);
    return;
  }
  Above("zozi-upgrade: " + text, true);
}

void FleetView::Note(const texts::FleetSentence& note) {
  Note(note.In(m_json ? texts::Language::English : m_language));
}

// A problem, as a run's own line on standard error would be: an `error` event without terminal.
void FleetView::Warning(const std::string& text) {
  if (m_json) {
    Emit({{"event", "error"}, {"part", nullptr}, {"phase", "start"}, {"text", text}}, nullptr);
    return;
  }
  Above("zozi-upgrade: " + text, true);
}

void FleetView::Stopped(const std::string& outcome, const std::string& reason, int exitCode,
                        const std::string& said) {
  if (!m_json) {
    std::fprintf(m_err, "zozi-upgrade: %s\n", PrintableText(said.empty() ? reason : said).c_str());
    std::fflush(m_err);
    return;
  }
  Emit({{"event", "result"},
        {"part", nullptr},
        {"phase", "end"},
        {"outcome", outcome},
        {"exitCode", exitCode},
        {"reason", reason}},
       nullptr);
  Emit({{"event", "summary"},
        {"part", nullptr},
        {"phase", "end"},
        {"exitCode", exitCode},
        {"terminals", nlohmann::json::array()}},
       nullptr);
}

namespace {

// The last line of a block that cannot show every terminal: how many more, and how they stand.
std::string MoreTerminalsText(const std::vector<TerminalReport>& reports, size_t shown,
                              texts::Language language) {
  size_t running = 0, ended = 0;
  for (size_t i = shown; i < reports.size(); ++i) {
    if (reports[i].state == TerminalReport::State::Running) ++running;
    if (reports[i].state == TerminalReport::State::Ended) ++ended;
  }
  return texts::FleetTextFor(
      texts::FleetText::ConsoleMoreTerminals, language,
      {std::to_string(reports.size() - shown), std::to_string(running), std::to_string(ended)});
}

}  // namespace

std::string FleetView::StatusLine(const TerminalReport& r) const {
  std::string line = texts::PadToWidth(PrintableText(r.id), 16) + "  ";
  switch (r.state) {
    case TerminalReport::State::Waiting:
      return line + texts::FleetTextFor(texts::FleetText::Waiting, m_language);
    case TerminalReport::State::Ended:
      return line + CliOutcomeText(r.outcome, m_language) +
             (r.AfterText().empty() ? "" : "  " + PrintableText(r.AfterText()));
    case TerminalReport::State::Running: break;
  }
  line += texts::PadToWidth(r.part.empty() ? "" : PartText(r.part), 10) + "  " +
          texts::PadToWidth(PhaseText(r.phase), 14);
  if (r.WaitsForPin())
    return line + "  " + texts::FleetTextFor(texts::FleetText::ConsolePinPrompt, m_language);
  if (r.percent >= 0 && (r.phase == "download" || r.phase == "manifestation"))
    line += "  " + std::to_string(r.percent) + " %";
  return line;
}

void FleetView::Draw() {
  if (!m_tty || m_reports == nullptr || !m_dirty) return;
  if (m_size.columns == 0) m_size = TerminalSizeOf(::fileno(m_out));
  // Each line narrower than the terminal, so none wraps; the block lower than it, so the
  // cursor can climb back to its top. Terminals that do not fit are counted on the last line.
  const size_t columns = static_cast<size_t>(m_size.columns > 1 ? m_size.columns - 1 : 1);
  const size_t rows = static_cast<size_t>(std::max(m_size.rows - 1, 2));
  const size_t shown = m_reports->size() <= rows ? m_reports->size() : rows - 1;
  std::string block;
  if (m_drawnLines > 0) block += "\x1b[" + std::to_string(m_drawnLines) + "A";
  for (size_t i = 0; i < shown; ++i)
    block += "\r\x1b[2K" + texts::FitWidth(StatusLine((*m_reports)[i]), columns) + "\n";
  if (shown < m_reports->size())
    block += "\r\x1b[2K" + texts::FitWidth(MoreTerminalsText(*m_reports, shown, m_language), columns) + "\n";
  // A block that was taller leaves no stale rows below.
  block += "\x1b[J";
  std::fputs(block.c_str(), m_out);
  std::fflush(m_out);
  m_drawnLines = static_cast<int>(shown < m_reports->size() ? shown + 1 : shown);
  m_dirty = false;
}

void FleetView::Tick(uint64_t nowMs) {
  if (m_tty && TakeTerminalResize()) {
    m_size = {0, 0};  // asked again at the next draw
    m_dirty = true;
  }
  if (!m_tty || !m_dirty || nowMs < m_lastDrawMs + kRedrawMs) return;
  m_lastDrawMs = nowMs;
  Draw();
}

void FleetView::PrintTable(uint64_t nowMs) {
  struct Row {
    std::string cells[6];
  };
  const std::array<std::string, 6> titles = texts::FleetConsoleTitles(m_language);
  std::vector<Row> rows = {{{titles[0], titles[1], titles[2], titles[3], titles[4], titles[5]}}};
  for (const TerminalReport& r : *m_reports) {
    std::string backups;
    for (const std::string& b : r.backups) backups += (backups.empty() ? "" : ", ") + b;
    rows.push_back({{PrintableText(r.id), PrintableText(r.BeforeText()), PrintableText(r.AfterText()),
                     CliOutcomeText(r.outcome, m_language), backups.empty() ? "-" : PrintableText(backups),
                     Seconds(r, nowMs)}});
  }
  size_t width[6] = {};
  for (const Row& row : rows)
    for (int c = 0; c < 6; ++c) width[c] = std::max(width[c], texts::DisplayWidth(row.cells[c]));
  // Within the terminal's width (80 columns when piped): when the backups' column does not
  // fit (long file names, a longer heading), the backups follow the table, a line each.
  if (m_tty && m_size.columns == 0) m_size = TerminalSizeOf(::fileno(m_out));
  const size_t columns = m_tty && m_size.columns > 0 ? static_cast<size_t>(m_size.columns) : 80;
  size_t total = 2 * 5;
  for (size_t w : width) total += w;
  const bool backupsBelow = total > columns;
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (int c = 0; c < 6; ++c) {
      if (c == 4 && backupsBelow) continue;
      line += (c ? "  " : "") + texts::PadToWidth(row.cells[c].empty() ? "-" : row.cells[c], width[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  if (backupsBelow)
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].cells[4] != "-")
        table += rows[i].cells[0] + ": " + texts::FleetTextFor(texts::FleetText::ColumnBackups, m_language) +
                 ": " + rows[i].cells[4] + "\n";
  int verified = 0;
  for (const TerminalReport& r : *m_reports) {
    if (r.exitCode == 0)
      ++verified;
    else if (const std::string reason = r.ReasonIn(m_language); !reason.empty())
      table += PrintableText(r.id) + ": " + PrintableText(OneLine(reason)) + "\n";
  }
  table += texts::FleetTextFor(texts::FleetText::Verified, m_language,
                               {std::to_string(verified), std::to_string(m_reports->size())}) +
           "\n";
  std::fputs(table.c_str(), m_out);
}

void FleetView::Finish(int exitCode, uint64_t nowMs) {
  m_dirty = true;
  if (m_json) {
    nlohmann::json terminals = nlohmann::json::array();
    for (const TerminalReport& r : *m_reports)
      terminals.push_back(
          {{"terminal", r.id},
           {"versionBefore", r.BeforeText()},
           {"versionAfter", r.AfterText()},
           {"versions", {{"before", r.versionBefore}, {"after", r.versionAfter}}},
           {"attempt", r.attempt},
           {"partsWritten", r.partsWritten < 0 ? nlohmann::json(nullptr) : nlohmann::json(r.partsWritten)},
           {"outcome", r.outcome},
           {"exitCode", r.exitCode},
           {"reason", r.reason},
           {"backups", r.backups},
           {"seconds", r.startMs == 0 ? 0.0 : ((r.endMs != 0 ? r.endMs : nowMs) - r.startMs) / 1000.0}});
    Emit({{"event", "summary"},
          {"part", nullptr},
          {"phase", "end"},
          {"exitCode", exitCode},
          {"terminals", terminals}},
         nullptr);
    return;
  }
  Draw();
  if (!m_quiet) std::fputs("\n", m_out);
  PrintTable(nowMs);
  std::fflush(m_out);
}
