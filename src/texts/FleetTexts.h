#pragma once
// The texts of the window for several terminals and the fleet's own reasons, in the three
// languages. "%1", "%2" stand
// for the arguments.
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
  Count
};

// The text in the language with "%1", "%2", ... filled in.
std::string FleetTextFor(FleetText text, Language language, const std::vector<std::string>& arguments = {});

// A phase of a run's events ("download") in the language; another word as it is.
std::string FleetPhaseText(const std::string& phase, Language language);

}  // namespace texts
