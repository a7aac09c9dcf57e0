/*
 * Builds the exit code list of the help text: a heading in the chosen language, then one entry for
 * each outcome row.
 */
#include "cli/CliExitCodes.h"

#include <cstdio>

#include "texts/TextWrap.h"

std::string CliExitCodeTable(texts::Language language) {
  static const texts::Trilingual heading = {"Exit codes (--cli, --reset-terminal, --list, --history):",
                                            "Rückgabewerte (--cli, --reset-terminal, --list, --history):",
                                            "Codes de sortie (--cli, --reset-terminal, --list, --history) :"};
  std::string text = std::string(texts::Pick(heading, language)) + "\n";
  for (const OutcomeRow* row : ExitCodeRows()) {
    char code[16];
    // Two blanks, three places and two blanks make 7 columns, matching the sevens given to
    // WrapWords.
    std::snprintf(code, sizeof code, "  %3d  ", row->exitCode);
    text += code + texts::WrapWords(texts::Pick(row->meaning, language), 7, 7);
  }
  return text;
}
