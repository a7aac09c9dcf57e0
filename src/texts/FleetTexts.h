#pragma once
// The texts of the window for several terminals and the fleet's own reasons, in the three
// languages. "%1", "%2" stand
// for the arguments.
#include <array>
#include <string>
#include <vector>

#include "texts/Language.h"

namespace texts {

enum class FleetText {
  MenuEntry,
  Title,
  ColumnTerminal,
  ColumnModel,
  ColumnFirmware,
  ColumnLoader,
  ColumnBackupPossible,
  ColumnAccess,
  ColumnVerdict,
  ColumnPart,
  ColumnPhase,
  ColumnProgress,
  ColumnBefore,
  ColumnAfter,
  ColumnResult,
  ColumnBackups,
  ColumnTime,
  Package,
  Browse,
  BackupFolder,
  BackupPattern,
  BackupHint,
  Start,
  Stop,
  Close,
  Yes,
  No,
  Unknown,
  AccessOk,
  BusyBy,
  DfuLeftAlone,
  NoPackage,
  VerdictInstalls,
  VerdictRefused,
  VerdictUnreadable,
  RefusedCrossList,
  RefusedCatalogVersion,
  RefusedTerminalType,
  RefusedSupportedVersions,
  RefusedFirmwareEntry,
  RefusedTargetVersion,
  NothingTicked,
  FitsNone,
  ReadyToStart,
  PinPrompt,
  Waiting,
  StopQuestion,
  Stopping,
  Verified,
  PhaseStart,
  PhaseInitialisation,
  PhasePin,
  PhaseUpload,
  PhaseDownload,
  PhaseManifestation,
  PhaseVerification,
  PhaseEnd,
  // Why a terminal's run has no result of its own: the fleet's reasons.
  RunEndedWithoutResult,
  RunEndedAgainstResult,
  RunEndedBySignal,
  RunNotStarted,
  LeftAloneForInterrupt,
  // Why a run on several terminals does not start: the plan's refusals.
  NamedTwice,
  NamedTwiceAs,
  SameBackup,
  SameBackupWithoutId,
  NoBackupFolder,
  NoOwnProgram,
  // The console's own words for a run on several terminals.
  ConsolePinPrompt,
  ConsoleMoreTerminals,
  // Why --all leaves a terminal alone, or finds none.
  DfuModeLeftAloneNote,
  NoRunTimeTerminal,
  NoRunTimeTerminalOfModel,
  Count
};

// The text in the language with "%1", "%2", ... filled in.
std::string FleetTextFor(FleetText text, Language language, const std::vector<std::string>& arguments = {});

// One of these texts with its arguments: a fact said in any language.
struct FleetSentence {
  FleetText text;
  std::vector<std::string> arguments;
  std::string In(Language language) const { return FleetTextFor(text, language, arguments); }
};

// A phase of a run's events ("download") in the language; another word as it is.
std::string FleetPhaseText(const std::string& phase, Language language);

// The headings of the console's table at the end of a run on several terminals.
std::array<std::string, 6> FleetConsoleTitles(Language language);

}  // namespace texts
