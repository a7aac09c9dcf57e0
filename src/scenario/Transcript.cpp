#include "scenario/Transcript.h"

namespace {

bool IsFoldable(const nlohmann::json& e) {
  return e.value("event", "") == "call" && e.value("name", "") == "GetUpgradeStatus";
}

}  // namespace

void Transcript::Add(uint64_t t, nlohmann::json event) {
  if (!m_entries.empty() && IsFoldable(event) && m_entries.back().event == event) {
    ++m_entries.back().count;
    return;
  }
  m_entries.push_back(Entry{t, std::move(event), 1});
}

std::vector<std::string> Transcript::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(m_entries.size());
  for (const Entry& e : m_entries) {
    nlohmann::ordered_json line;
    line["t"] = e.t;
    if (e.event.contains("event")) line["event"] = e.event["event"];
    for (const auto& [key, value] : e.event.items())
      if (key != "event") line[key] = value;
    if (e.count > 1) line["count"] = e.count;
    lines.push_back(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return lines;
}

void Transcript::Write(std::ostream& out) const {
  for (const std::string& line : Lines()) out << line << '\n';
}
