#pragma once
// The words of zozi-upgrade --check, in the three languages.
#include <string>
#include <vector>

#include "texts/Language.h"

enum class CheckText {
  Heading,   // terminal, product, firmware, loader
  PartLine,  // part, parts, name, type, verdict
  WouldInstall,
  WouldInstallAfter,  // how later parts are checked
  PassedOver,
  Refused,  // reason
  NotReached,
  BackupYes,
  BackupNo,
  BackupUnknown,
  TerminalWould,     // every part would start
  TerminalWouldNot,  // exit code, outcome, reason
  Summary,           // terminals that would be installed, terminals, exit code
  NotAttached,       // terminal
  DfuMode,           // terminal
  Unreadable,
  BackupRequired,
  BackupExists,    // file
  BackupUnusable,  // file, why
  NoneForAll,
  PackageLine,  // package, parts
  Count
};

// The text with %1, %2 ... filled from `arguments`.
std::string CheckTextFor(CheckText text, texts::Language language,
                         const std::vector<std::string>& arguments = {});
std::vector<std::string> CheckOwnTexts(texts::Language language);
