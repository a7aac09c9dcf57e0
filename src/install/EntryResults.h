#pragma once
// The result codes of an installation attempt and what the wizard does with each, and the
// texts of the final statuses the library reports at the end of an entry.
#include <cstdint>
#include <string>

#include "device/DeviceLibrary.h"
#include "texts/Language.h"

// Result texts of an installation; German in every language.
extern const char* const kInstallHeadingText;   // page heading during and after an entry
extern const char* const kEntrySucceededText;   // "... erfolgreich abgeschlossen! "
extern const char* const kEntryFailedText;      // "... fehlgeschlagen!"
extern const char* const kEntryUnverifiedText;  // loaded, but not known whether stored

enum class EntryMessage {
  None,                   // 0 and the continuation at the Firmware entry
  String,                 // string message `stringId`
  LoaderVersion,          // string 137 in DFU mode, else 148; then hint string 100
  ProductMismatchNotice,  // ShowProductMismatchNotice
  VersionMismatchNotice,  // ShowVersionMismatchNotice
  Text,                   // a text message (catalog version, firmware format)
  TerminalBusy,           // another program is updating the terminal (RefuseBusyTerminal)
  LockUnavailable,        // the terminal's lock cannot be had (DeviceLibrary::LockProblem)
  NotRecorded,            // the history cannot record the attempt (UnrecordedText)
};

struct EntryResultRule {
  EntryMessage message = EntryMessage::String;
  int stringId = 151;
  int returnPage = -1;      // page the wizard goes back to, -1 = stays
  bool hideNotice = false;  // hide the notice text 1015 first
  bool failedStart = true;  // reset the page and enable Cancel
};

// The reaction to one code; every code the table does not name is an unknown error (151).
EntryResultRule LookupEntryResult(uint32_t code);

// The explanation of a failure's cause in `language`; empty for none. `backupPath`: the
// backup file the user chose.
std::string FailureCauseText(FailureCause cause, texts::Language language, const std::string& backupPath);

// String id of a final status (status + 192 when that lies in 102..129), else 0: the
// configuration-not-started notice.
int FinalStatusStringId(int32_t status);
