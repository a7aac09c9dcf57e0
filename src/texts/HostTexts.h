#pragma once
// Messages of our own host beyond the string table and the notices (which keep their ids
// and texts): an unknown terminal status, and returning a terminal to run-time mode. One
// entry per message in English, German and French; "%1" stands for the argument.
#include <string>
#include <vector>

#include "texts/Language.h"

namespace texts {

enum class HostText {
  UnknownTerminalError,
  UnknownTerminalErrorNoStatus,
  ResetMenuEntry,
  ResetBack,
  ResetAlreadyRuntime,
  ResetNotFound,
  ResetNoAccess,
  ResetStaysInDfuMode,
  ResetNotBack,
  ResetInstallRunning,
  ResetNotSupported,
  NoTerminalFound,
  TerminalNoRights,
  TerminalUnopenable,
  SupportReportMenuEntry,
  SupportReportSaved,
  SupportReportFailed,
};

struct HostTextEntry {
  HostText key;
  const char* english;
  const char* german;
  const char* french;
};

// Every entry, in the order of HostText.
const std::vector<HostTextEntry>& HostTextEntries();

// The text in the language, "%1" replaced by `argument`.
std::string HostTextFor(HostText key, Language language, const std::string& argument = {});

// Language of a string offset (0, 98, 196).
Language LanguageFromOffset(int offset);

}  // namespace texts
