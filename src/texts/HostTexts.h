#pragma once
// Messages of our own host beyond the string table and the notices (which keep their ids
// and texts): an unknown terminal status, returning a terminal to run-time mode, a terminal
// being updated by another program, the cause of a failure that a final status names only
// vaguely, and the backup files of an installation. One entry per message in English, German
// and French; "%1" and "%2" stand for the arguments.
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
  TerminalBusy,
  TerminalBusyOfUser,
  TerminalBusyUnseen,
  MaySleep,
  ClosesAfterPart,
  StoppingUntouched,
  NoTerminalFound,
  BackupUsedByThisAttempt,
  BackupReplaceQuestion,
  TerminalNoRights,
  TerminalUnopenable,
  SupportReportMenuEntry,
  SupportReportSaved,
  SupportReportFailed,
  SupportReportChoice,
  SupportReportNoAttempt,
  SupportReportSave,
  CauseTerminalLeftBus,
  CauseBackupDiskFull,
  HistoryUnwritable,
  HistoryUnwritableQuestion,
};

struct HostTextEntry {
  HostText key;
  const char* english;
  const char* german;
  const char* french;
};

// Every entry, in the order of HostText.
const std::vector<HostTextEntry>& HostTextEntries();

// The text in the language, "%1" replaced by `argument`, "%2" by `second`, "%3" by `third`.
std::string HostTextFor(HostText key, Language language, const std::string& argument = {},
                        const std::string& second = {}, const std::string& third = {});

// "The terminal ID is being updated by another program (process PID)."
// `pid` 0: the holder cannot be seen (another user's program); `user`: the holder's owner.
std::string TerminalBusyText(Language language, const std::string& id, int pid, const std::string& user = {});

// Language of a string offset (0, 98, 196).
Language LanguageFromOffset(int offset);

}  // namespace texts
