// The one table of outcomes: complete, one word per outcome, one meaning per exit code.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "install/Outcomes.h"

// Gathers the exit codes that have a meaning first, then walks the outcomes and checks each row
// against that set and both reverse lookups, by word and by exit code.
TEST(OutcomeTable, EveryOutcomeHasItsOwnRowWordAndAMeantExitCode) {
  std::set<std::string> words;
  std::set<int> meant;
  for (const OutcomeRow* row : ExitCodeRows()) {
    EXPECT_TRUE(meant.insert(row->exitCode).second) << "two meanings for " << row->exitCode;
    for (const char* text : {row->meaning.english, row->meaning.german, row->meaning.french})
      EXPECT_TRUE(text != nullptr && *text != '\0') << row->word;
  }
  // Outcomes outside Open to NotRecorded go unchecked, so these must stay the first and last
  // values, without gaps.
  for (int value = static_cast<int>(AttemptOutcome::Open);
       value <= static_cast<int>(AttemptOutcome::NotRecorded); ++value) {
    const auto outcome = static_cast<AttemptOutcome>(value);
    const OutcomeRow& row = OutcomeRowOf(outcome);
    EXPECT_EQ(row.outcome, outcome) << "no row for outcome " << value;
    EXPECT_TRUE(words.insert(row.word).second) << row.word;
    EXPECT_EQ(OutcomeRowOfWord(row.word), &row);
    EXPECT_EQ(meant.count(row.exitCode), 1u)
        << row.word << ": exit code " << row.exitCode << " has no meaning";
    // Outcomes may share an exit code, but then need the same rank, as the lookup gets only the
    // code.
    EXPECT_EQ(ExitCodeRank(row.exitCode), row.rank) << row.word;
  }
  EXPECT_EQ(OutcomeRowOfWord("no such outcome"), nullptr);
  EXPECT_EQ(ExitCodeRank(42), -1);
  EXPECT_EQ(ExitCodeRank(kCliSuccess), 0);
}
