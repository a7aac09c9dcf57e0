/*
 * Builds up a TerminalReport from the events of a run and settles it when the run is over.
 * ApplyRunEvent fills the fields as events arrive; ApplyRunEnd then holds the announced result
 * against the wait status and replaces it with a failure where they disagree. LeaveAlone settles a
 * report that has no run. FleetExitCode finally reduces the reports to one code by rank.
 */
#include "fleet/FleetReport.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>

#include "cli/CliExitCodes.h"
#include "texts/TextWrap.h"

namespace {

std::string Text(const nlohmann::json& event, const char* key) {
  const auto it = event.find(key);
  // A missing key and a value that is no string both come back empty, which the callers below take
  // as not said.
  return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool ApplyRunEvent(const nlohmann::json& event, TerminalReport& report) {
  if (!event.is_object() || !event.contains("event")) return false;
  const std::string kind = Text(event, "event");
  // Part and phase stay as they were when an event doesn't name them. This happens before the kind
  // is looked at, so an event of an unknown kind can move them too.
  if (const std::string part = Text(event, "part"); !part.empty()) report.part = part;
  if (const std::string phase = Text(event, "phase"); !phase.empty()) report.phase = phase;
  if (kind == "progress") {
    const auto percent = event.find("percent");
    // Falls back to -1 so that the number of an earlier progress text doesn't linger beside a new
    // one.
    report.percent = percent != event.end() && percent->is_number_integer() ? percent->get<int>() : -1;
  } else if (kind == "backup") {
    if (const std::string file = Text(event, "file"); !file.empty()) report.backups.push_back(file);
  } else if (kind == "result") {
    report.outcome = Text(event, "outcome");
    report.reason = Text(event, "reason");
    if (report.reason.empty()) report.reason = Text(event, "text");
    report.refusal = StartRefusalOfJson(event.value("refusal", nlohmann::json()));
    report.stop = StopFactsOfJson(event.value("stop", nlohmann::json()));
    const auto code = event.find("exitCode");
    // Without a whole number here exitCode keeps its initial -1, which no real exit status equals,
    // so ApplyRunEnd will not accept the result.
    if (code != event.end() && code->is_number_integer()) report.exitCode = code->get<int>();
    report.hasResult = true;
    report.versionBefore = event.value("versionBefore", nlohmann::json());
    report.versionAfter = event.value("versionAfter", nlohmann::json());
    report.attempt = event.value("attempt", nlohmann::json());
    const auto parts = event.find("partsWritten");
    report.partsWritten = parts != event.end() && parts->is_number_integer() ? parts->get<int>() : -1;
  }
  return true;
}

std::string TerminalReport::ReasonIn(texts::Language language) const {
  // The fleet's own reason wins. Otherwise the refusal's wording is chosen first and the stop's
  // wording is then applied to that text.
  if (ownReason) return ownReason->In(language);
  const std::string text = refusal ? RefusalInLanguage(reason, *refusal, language) : reason;
  return stop ? StopInLanguage(text, *stop, language) : text;
}

namespace {

void SetOwnReason(TerminalReport& report, const texts::FleetSentence& reason) {
  // The facts of the run's refusal or stop belong to the reason being replaced and must not
  // outlive it.
  report.refusal.reset();
  report.stop.reset();
  report.ownReason = reason;
  report.reason = reason.In(texts::Language::English);
}

}  // namespace

std::string TerminalReport::BeforeText() const {
  return VersionNumbersText(versionBefore);
}

std::string TerminalReport::AfterText() const {
  return VersionNumbersText(versionAfter);
}

void ApplyRunEnd(int status, TerminalReport& report) {
  report.state = TerminalReport::State::Ended;
  const bool exited = WIFEXITED(status);
  const int code = exited ? WEXITSTATUS(status) : -1;
  // The run's own result stands only if the process exited normally, an outcome was announced, the
  // real code equals the announced one and that code has a rank. A result that announced 0 from a
  // process that exits with 1 becomes a failure with RunEndedAgainstResult.
  if (exited && !report.outcome.empty() && code == report.exitCode && ExitCodeRank(code) >= 0) return;
  report.exitCode = ExitCodeOf(AttemptOutcome::Failed);
  if (!exited)
    SetOwnReason(report, {texts::FleetText::RunEndedBySignal,
                          {std::to_string(WTERMSIG(status)), strsignal(WTERMSIG(status))}});
  else
    SetOwnReason(report, {report.outcome.empty() ? texts::FleetText::RunEndedWithoutResult
                                                 : texts::FleetText::RunEndedAgainstResult,
                          {std::to_string(code)}});
  // Set last, because the choice of the sentence above still has to see whether the run gave an
  // outcome.
  report.outcome = OutcomeWord(AttemptOutcome::Failed);
}

void LeaveAlone(TerminalReport& report, AttemptOutcome outcome, const texts::FleetSentence& reason) {
  report.state = TerminalReport::State::Ended;
  report.outcome = OutcomeWord(outcome);
  SetOwnReason(report, reason);
  // There is no exit status to read here, so the code is derived from the outcome and
  // FleetExitCode can treat this report like the others.
  report.exitCode = ExitCodeOf(outcome);
}

int FleetExitCode(const std::vector<TerminalReport>& reports) {
  // Success is the starting point, so an empty list gives success too.
  int worst = kCliSuccess;
  for (const TerminalReport& r : reports) {
    // A code outside the order never reaches here (ApplyRunEnd), but counts as a failure.
    const int code = ExitCodeRank(r.exitCode) < 0 ? kCliFailed : r.exitCode;
    // Compared by rank and not by number: a larger exit code isn't necessarily a worse one.
    if (ExitCodeRank(code) > ExitCodeRank(worst)) worst = code;
  }
  return worst;
}

std::string FleetExitOrderText(texts::Language language) {
  static const texts::Trilingual text = {
      "With several terminals the exit code is 0 when every terminal was verified, else the worst of theirs "
      "in this order, worst first:",
      "Bei mehreren Terminals ist der Rückgabewert 0, wenn jedes Terminal geprüft wurde, sonst der "
      "schlechteste "
      "von ihnen in dieser Reihenfolge, der schlechteste zuerst:",
      "Avec plusieurs terminaux, le code de sortie est 0 si chaque terminal a été vérifié, sinon le pire des "
      "leurs dans cet ordre, le pire d'abord :"};
  std::string order;
  // Taken from the list itself, so the printed order can't drift from it.
  for (int code : ExitCodesWorstFirst()) order += (order.empty() ? "" : ", ") + std::to_string(code);
  return texts::WrapWords(texts::Pick(text, language), 0, 0) + "  " + order + "\n";
}

std::string CompactVersionText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cast is needed because isspace is undefined for negative char values, which bytes of
    // UTF-8 text can have.
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A run of whitespace shrinks to one space, and leading whitespace is dropped because `out`
      // is still empty.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (c == 'V' && (i + 1 < text.size() && text[i + 1] == ' ') &&
               (out.empty() || out.back() == ' ')) {
      // This step and the loop's own pass both the 'V' and its space. Only a 'V' at the start of a
      // word gets here: "V 4.7.0" becomes "4.7.0", while "REV 2" stays whole.
      ++i;  // the "V " before a number says nothing in a table
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
