// `zozi-upgrade --history` as text: a table that fits 80 columns, two rows to an attempt,
// each cell wrapping within its column.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/PrintableText.h"
#include "install/HistoryFile.h"
#include "texts/HistoryTexts.h"
#include "texts/TextWrap.h"

namespace {

// Each column has two rows of its own: the header's second row says what is below the first.
// 10 + 11 + 22 + 7 + 22 and two blanks between columns: 80. An ID of ten digits fits its
// column, and so do "PARTIES" and "ended without a result".
constexpr size_t kWidths[] = {10, 11, 22, 7, 22};
constexpr size_t kColumnCount = sizeof kWidths / sizeof kWidths[0];

// `text` in rows of at most `width` columns: broken at a blank where there is one, else after
// a '-' or '_', else after a '.', else where the row is full. A '\n' begins a new row.
std::vector<std::string> Wrap(const std::string& text, size_t width) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t newline = text.find('\n', start);
    std::string rest = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    while (texts::DisplayWidth(rest) > width) {
      const size_t full = texts::OffsetOfColumns(rest, width);
      size_t cut = rest.rfind(' ', full);
      size_t next = cut + 1;
      if (cut == std::string::npos || cut == 0) {
        cut = rest.find_last_of("-_", full - 1);
        if (cut == std::string::npos || cut == 0) cut = rest.find_last_of('.', full - 1);
        cut = cut == std::string::npos || cut == 0 ? full : cut + 1;
        next = cut;
      }
      rows.push_back(rest.substr(0, cut));
      rest.erase(0, next);
    }
    rows.push_back(rest);
    if (newline == std::string::npos) break;
    start = newline + 1;
  }
  return rows;
}

std::string Field(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "-";
  std::string text = it->is_string() ? it->get<std::string>() : it->dump();
  return text.empty() ? "-" : texts::PrintableText(text);
}

std::string Versions(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return texts::PrintableText(HistoryVersionsText(it != record.end() ? *it : nlohmann::json()));
}

void AddRow(std::string& table, const std::array<std::string, kColumnCount>& cells) {
  std::array<std::vector<std::string>, kColumnCount> wrapped;
  size_t height = 0;
  for (size_t i = 0; i < kColumnCount; ++i) {
    wrapped[i] = Wrap(cells[i], kWidths[i]);
    height = std::max(height, wrapped[i].size());
  }
  for (size_t row = 0; row < height; ++row) {
    std::string line;
    for (size_t i = 0; i < kColumnCount; ++i) {
      const std::string cell = row < wrapped[i].size() ? wrapped[i][row] : std::string();
      line += cell;
      if (i + 1 < kColumnCount) line += std::string(kWidths[i] - texts::DisplayWidth(cell) + 2, ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    table += line + "\n";
  }
}

}  // namespace

std::string FormatHistoryTable(const std::vector<nlohmann::json>& records, bool header,
                               texts::Language language) {
  std::string table;
  static_assert(kColumnCount == std::tuple_size_v<decltype(texts::HistoryTableTitles(language))>);
  if (header) AddRow(table, texts::HistoryTableTitles(language));
  for (const nlohmann::json& record : records) {
    // "2026-12-14T09:41:07Z": the date, then the time below it.
    std::string time = Field(record, "time").substr(0, 19);
    if (time.size() > 10 && time[10] == 'T') time[10] = '\n';
    const std::string terminal = Field(record, "terminal") + "\n" + Field(record, "model");
    const std::string versions =
        Versions(record, "versionBefore") + "\n→ " + Versions(record, "versionAfter");
    const std::string result =
        texts::PrintableText(texts::HistoryResultText(Field(record, "result"), language));
    AddRow(table,
           {time, terminal, versions, HistoryPartsText(record), result + "\n" + Field(record, "package")});
  }
  return table;
}
