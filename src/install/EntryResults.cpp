/*
 * Turns the numbers and causes of an installation into what the wizard shows and does next.
 * LookupEntryResult describes the reaction to a result code as a rule, built from the header's
 * defaults by one of two helpers. The final status and the failure cause are translated
 * separately, to a string id and to a finished text. The functions keep no state and show nothing
 * themselves; carrying out the rule is left to the caller.
 */
#include "install/EntryResults.h"

#include "device/DeviceLibrary.h"
#include "texts/HostTexts.h"

const char* const kInstallHeadingText =
    "Die Aktualisierung der Geräte-Konfigurationsdaten hat begonnen - Beachten Sie die Hinweise auf dem "
    "Gerätedisplay!";
const char* const kEntrySucceededText =
    "Die Aktualisierung der Geräte-Konfiguration wurde erfolgreich abgeschlossen! ";
const char* const kEntryFailedText = "Die Erneuerung der Geräte-Konfigurationsdaten ist fehlgeschlagen!";
const char* const kEntryUnverifiedText =
    "Die Geräte-Konfigurationsdaten wurden geladen, aber der Computer konnte nicht ermitteln, ob die "
    "Konfigurationsdaten erfolgreich im Gerät gespeichert wurden!";

namespace {

// The message kind stays at its default, String, so stringId is what gets shown. A returnPage of
// -1 leaves the wizard on its page.
EntryResultRule Message(int stringId, int returnPage = -1, bool hideNotice = false) {
  EntryResultRule rule;
  rule.stringId = stringId;
  rule.returnPage = returnPage;
  rule.hideNotice = hideNotice;
  return rule;
}

// Clears the default id 151, so that a rule with its own kind of message does not also carry the
// unknown-error text.
EntryResultRule Reaction(EntryMessage message) {
  EntryResultRule rule;
  rule.message = message;
  rule.stringId = 0;
  return rule;
}

}  // namespace

EntryResultRule LookupEntryResult(uint32_t code) {
  switch (code) {
    case UPG_OK:
    case UPG_CONTINUE_AT_FIRMWARE: {
      EntryResultRule rule = Reaction(EntryMessage::None);
      // Both codes mean the entry goes on, so the default reset of the page must be switched off.
      rule.failedStart = false;
      return rule;
    }
    case UPG_ERR_HOST: return Message(152);
    case UPG_ERR_NO_MEMORY: return Message(153);
    case UPG_ERR_NO_DEVICE: return Message(154);
    case UPG_ERR_VENDOR_ID: return Message(155, 1);
    case UPG_ERR_PRODUCT_MISMATCH: return Reaction(EntryMessage::ProductMismatchNotice);
    case UPG_ERR_CONNECT: return Message(143, 0, true);
    case UPG_ERR_DESCRIPTOR: return Message(144);
    case UPG_ERR_NO_DOWNLOAD: return Message(145);
    case UPG_ERR_NO_UPLOAD: return Message(146, 2, true);
    case UPG_ERR_DEVICE_REMOVED: return Message(147, 0);
    case UPG_ERR_LOADER_VERSION: return Reaction(EntryMessage::LoaderVersion);
    case UPG_ERR_VERSION_MISMATCH: return Reaction(EntryMessage::VersionMismatchNotice);
    case UPG_ERR_FILE_CRC: return Message(150);
    case UPG_ERR_CATALOG_VERSION:
    case UPG_ERR_FIRMWARE_FORMAT: return Reaction(EntryMessage::Text);
    case UPG_ERR_TERMINAL_BUSY: {
      // Nothing reached the terminal: back to the terminal page, another one may be chosen.
      EntryResultRule rule = Reaction(EntryMessage::TerminalBusy);
      // Page 0 must be set here, since Reaction leaves the wizard where it is.
      rule.returnPage = 0;
      rule.hideNotice = true;
      return rule;
    }
    case UPG_ERR_LOCK_UNAVAILABLE:
    case UPG_ERR_NOT_RECORDED: {
      // Both codes share the way back to page 0 and differ only in the message.
      EntryResultRule rule =
          Reaction(code == UPG_ERR_NOT_RECORDED ? EntryMessage::NotRecorded : EntryMessage::LockUnavailable);
      rule.returnPage = 0;
      rule.hideNotice = true;
      return rule;
    }
    default: return Message(151);
  }
}

int FinalStatusStringId(int32_t status) {
  // Added in 64 bits so that a status near the int32_t limit cannot overflow. Status -90 gives 102
  // and -63 gives 129, the two ends of the range; status 0 gives 192 and so returns 0.
  const int64_t id = int64_t(status) + 192;
  return id >= 102 && id <= 129 ? static_cast<int>(id) : 0;
}

std::string FailureCauseText(FailureCause cause, texts::Language language, const std::string& backupPath) {
  switch (cause) {
    case FailureCause::kNone: break;
    case FailureCause::kTerminalLeftBus:
      return texts::HostTextFor(texts::HostText::CauseTerminalLeftBus, language);
    case FailureCause::kBackupDiskFull:
      return texts::HostTextFor(texts::HostText::CauseBackupDiskFull, language, backupPath);
  }
  // Reached for kNone and for a value outside the enumeration; callers can test for empty to leave
  // the cause out.
  return {};
}
