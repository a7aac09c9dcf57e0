#pragma once
// What the command line says in its own words, in the wizard's language: its labels, the
// result line, the next step after a failure, and the wizard's window instructions
// ("click Next", "choose a file") replaced by what the command line does instead.
#include <string>
#include <vector>

#include "texts/Language.h"

enum class CliLabel {
  Terminal,
  Part,
  VersionBefore,
  VersionAfter,
  VersionOfDownload,
  BackupBeforePart,
  Result,
  NoBackupPossible,
  Answered,
  PackageRefused,
  Count
};

std::string CliLabelText(CliLabel label, texts::Language language);

// An outcome word ("success", "terminal not found") in the language; JSON keeps the word.
std::string CliOutcomeText(const std::string& outcome, texts::Language language);

struct CliResultFacts {
  std::string outcome;  // the word, as JSON has it
  std::string terminal;
  std::string before;  // versions, as the table shows them ("4.7.0 + Loader 1.2.0"), or empty
  std::string after;
  std::vector<std::string> backups;
};
// "Result: success, terminal 0071000456, 4.7.0 -> 4.7.1, backups: a.bak": one line for every end.
std::string CliResultLine(const CliResultFacts& facts, texts::Language language);

// The one line after a failure that says what to do next; empty for a success.
std::string CliNextStep(int exitCode, const std::string& terminal, texts::Language language);

// The text of a wizard's message box or notice as the command line prints it: the welcome and
// prepare boxes in the command line's words, window instructions replaced or left out. Empty
// when nothing is left to print.
std::string CliWizardText(const std::string& text, texts::Language language);

// Every text of the command line's own tables in one language (for the tests that no text of
// another language reaches the output).
std::vector<std::string> CliOwnTexts(texts::Language language);
