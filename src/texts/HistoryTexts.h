#pragma once
// The texts of the installation history window, in the three languages.
#include <array>
#include <string>
#include <vector>

#include "texts/Language.h"

namespace texts {

enum class HistoryText {
  MenuEntry,
  Title,
  Empty,
  Close,
  ColumnTime,
  ColumnUser,
  ColumnTerminal,
  ColumnModel,
  ColumnBefore,
  ColumnAfter,
  ColumnPackage,
  ColumnParts,
  ColumnResult,
  ColumnBackup,
  Count
};

std::string LoadHistoryText(HistoryText text, Language language);

// "The newest 50 of 1200 attempts are shown."
std::string HistoryShownText(long shown, long total, Language language);

// The titles of the text table's columns, two rows each: time, terminal and model, versions
// before and after, parts, result and package.
std::array<std::string, 5> HistoryTableTitles(Language language);

// "--limit N or --all shows more.", after HistoryShownText in the text table.
std::string HistoryMoreText(Language language);

// The lines `--history` writes to the standard error beside its table. "%1", "%2" stand for
// the arguments.
enum class HistoryCommandText {
  NothingRecorded,  // "no installation recorded yet (%1)", %1 the file
  NothingTaken,     // the same with filters given
  NoHome,           // in place of the file when there is no home folder
  RecordsSkipped,   // "%1: %2 unreadable record(s) skipped"
  Count
};
std::string HistoryCommandTextFor(HistoryCommandText text, Language language,
                                  const std::vector<std::string>& arguments = {});

// A result as the history records it ("success", "failed" ...) in the user's language;
// an unknown word is returned as it is.
std::string HistoryResultText(const std::string& result, Language language);

}  // namespace texts
