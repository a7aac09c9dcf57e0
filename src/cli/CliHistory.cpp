/*
 * Writes the recorded history to `out`, as a JSON array or as a table, and its messages to `err`.
 * Both forms take records one by one from ForEachHistoryRecord with the same query and share the
 * counts of shown and skipped records. An empty path counts as an empty history, not as an error.
 * A failed reading is reported after the output and decides the exit code.
 */
#include "cli/CliHistory.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/PrintableText.h"
#include "cli/CliExitCodes.h"
#include "install/HistoryFile.h"
#include "texts/HistoryTexts.h"
#include "texts/TextWrap.h"

namespace {

// One element of the JSON array as the array's own dump(2) writes it, so that the list
// can be written while it is read.
void PutElement(std::FILE* out, const nlohmann::json& record, bool first) {
  // With the default handler, dump throws on a string that is not valid UTF-8; `replace` writes
  // U+FFFD instead.
  std::string text = record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string indented = first ? "\n  " : ",\n  ";
  // dump escapes line breaks inside strings, so each one met here is layout and can be indented.
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  std::fputs(indented.c_str(), out);
}

}  // namespace

int PrintHistory(const std::string& path, const HistoryRequest& request, std::FILE* out, std::FILE* err) {
  HistoryQuery query;
  // 0 means no limit; a requested limit of 0 or below falls back to the default.
  query.limit =
      request.all ? 0 : static_cast<size_t>(request.limit > 0 ? request.limit : kHistoryShownByDefault);
  query.terminal = request.terminal;
  query.since = request.since;
  std::string error;
  int skipped = 0;
  size_t shown = 0;
  bool ok = true;
  if (request.json) {
    std::fputs("[", out);
    ok = path.empty() || ForEachHistoryRecord(
                             path, query,
                             [&](nlohmann::json& record) {
                               PutElement(out, record, shown++ == 0);
                               return true;
                             },
                             &error, &skipped);
    // Written even when the reading failed, so that the array is closed in either case; without
    // records the output is "[]".
    std::fputs(shown == 0 ? "]\n" : "\n]\n", out);
  } else {
    // Printed a part at a time, so that --all holds little in memory.
    std::vector<nlohmann::json> part;
    const auto put = [&] {
      // `shown` already counts this part, so the comparison holds only for the first one: 256
      // against 256, then 512 against 256.
      std::fputs(FormatHistoryTable(part, shown == part.size(), request.language).c_str(), out);
      part.clear();
    };
    ok = path.empty() || ForEachHistoryRecord(
                             path, query,
                             [&](nlohmann::json& record) {
                               part.push_back(std::move(record));
                               if (++shown % 256 == 0) put();
                               return true;
                             },
                             &error, &skipped);
    if (!part.empty()) put();
    // Said when there is more than the table shows.
    if (query.limit != 0 && shown == query.limit) {
      // A full table may still be the whole history, so the records are counted again without the
      // limit; 20 shown of 20 adds no note.
      HistoryQuery every = query;
      every.limit = 0;
      if (const long total = CountHistoryRecords(path, every); total > static_cast<long>(shown))
        std::fputs(
            texts::WrapWords(texts::HistoryShownText(static_cast<long>(shown), total, request.language) +
                                 " " + texts::HistoryMoreText(request.language),
                             0, 0)
                .c_str(),
            out);
    }
  }
  if (!ok) {
    std::fprintf(err, "zozi-upgrade: %s\n", texts::PrintableText(error).c_str());
    return kCliSetup;
  }
  using texts::HistoryCommandText;
  const auto say = [&](HistoryCommandText text, const std::vector<std::string>& arguments) {
    std::fprintf(err, "zozi-upgrade: %s\n",
                 texts::HistoryCommandTextFor(text, request.language, arguments).c_str());
  };
  const std::string file = path.empty()
                               ? texts::HistoryCommandTextFor(HistoryCommandText::NoHome, request.language)
                               : texts::PrintableText(path);
  if (skipped > 0) say(HistoryCommandText::RecordsSkipped, {file, std::to_string(skipped)});
  // In JSON the empty array already tells this.
  if (!request.json && shown == 0)
    say(request.terminal.empty() && request.since.empty() ? HistoryCommandText::NothingRecorded
                                                          : HistoryCommandText::NothingTaken,
        {file});
  return 0;
}
