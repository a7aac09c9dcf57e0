/*
 * Links the attempt's facts to the installation history and the run log for the window's lifetime,
 * and turns string ids and notice kinds into message boxes shown through DialogHost. Window
 * strings follow m_langOffset, whereas notices take the system's language afresh, so the two can
 * differ in one run. The notice methods all pass through ShowNotice, which adds the support
 * contact from the settings.
 */
#include "wizard/ZOZIUpgradeDlg.h"

#include <algorithm>

#include "device/DeviceLibrary.h"
#include "install/RunLog.h"
#include "texts/StringTable.h"
#include "wizard/ControlIds.h"

// Members are initialised in declaration order: m_history reads the parameter's strings before
// m_settings, declared after it, takes them by move. Declaring m_settings first would give the
// history moved-from strings.
ZOZIUpgradeDlg::ZOZIUpgradeDlg(DialogHost& host, DeviceLibrary& library, WizardSettings settings)
    : m_hIcon(ctl::kIconApp),
      m_history(settings.historyFile, settings.historyVia),
      m_host(host),
      m_library(library),
      m_settings(std::move(settings)) {
  m_history.Follow(m_attempt);
  runlog::FollowAttempt(m_attempt);
}

// The package and every text member are released by their owners.
ZOZIUpgradeDlg::~ZOZIUpgradeDlg() {
  // Done in the destructor body, while m_attempt and m_history still exist.
  EndHistoryAttempt(m_attempt.OutcomeIfStoppedNow());
}

std::string ZOZIUpgradeDlg::LoadString(int englishId) const {
  return texts::LoadString(englishId + m_langOffset);
}

MsgAnswer ZOZIUpgradeDlg::ShowStringMessage(int englishId, MsgButtons buttons, const std::string& details) {
  if (details.empty())
    return m_host.MessageBox(LoadString(englishId), m_host.AppTitle(), buttons, MsgIcon::Error);
  return m_host.DetailedMessageBox(LoadString(englishId), details, m_host.AppTitle(), buttons,
                                   MsgIcon::Error);
}

// Maps the offset back to its language; one that is neither the German nor the French offset
// counts as English.
texts::Language ZOZIUpgradeDlg::WindowLanguage() const {
  for (texts::Language language : {texts::Language::German, texts::Language::French})
    if (texts::StringOffset(language) == m_langOffset) return language;
  return texts::Language::English;
}

void ZOZIUpgradeDlg::ShowTextMessage(const std::string& text) {
  m_host.MessageBox(text, m_host.AppTitle(), MsgButtons::Ok, MsgIcon::None);
}

texts::Language ZOZIUpgradeDlg::NoticeLanguage() const {
  // Each notice asks the system again, as the window did once at start.
  return texts::LanguageFromId(m_host.SystemLanguageId());
}

MsgAnswer ZOZIUpgradeDlg::ShowNotice(texts::NoticeKind kind, MsgButtons buttons, MsgIcon icon,
                                     const std::string& argument) {
  const texts::ContactData contact{m_settings.supportPhoneNumber, m_settings.supportWebAddress};
  const texts::NoticeText notice = texts::NoticeFor(kind, NoticeLanguage(), contact, argument);
  // Shown at every start: a log names them instead of holding them in full each time.
  if (kind == texts::NoticeKind::Welcome || kind == texts::NoticeKind::Prepare)
    runlog::NameText(notice.text, runlog::NoticeName(kind, NoticeLanguage()));
  return m_host.MessageBox(notice.text, notice.caption, buttons, icon);
}

bool ZOZIUpgradeDlg::ShowWelcomeNotice() {
  // Any answer other than Ok counts as a refusal.
  return ShowNotice(texts::NoticeKind::Welcome, MsgButtons::OkCancel, MsgIcon::Question) == MsgAnswer::Ok;
}

bool ZOZIUpgradeDlg::ShowPrepareNotice() {
  ShowNotice(texts::NoticeKind::Prepare, MsgButtons::Ok, MsgIcon::Information);
  // The box offers only OK and its answer is ignored, so this step cannot refuse.
  return true;
}

void ZOZIUpgradeDlg::ShowProductMismatchNotice() {
  ShowNotice(texts::NoticeKind::ProductMismatch, MsgButtons::Ok, MsgIcon::Information);
}

void ZOZIUpgradeDlg::ShowVersionMismatchNotice() {
  ShowNotice(texts::NoticeKind::VersionMismatch, MsgButtons::Ok, MsgIcon::Information);
}

void ZOZIUpgradeDlg::ShowConfigNotStartedNotice() {
  ShowNotice(texts::NoticeKind::ConfigNotStarted, MsgButtons::Ok, MsgIcon::Information);
}

void ZOZIUpgradeDlg::ShowSuccessNotice(const std::string& text) {
  ShowNotice(texts::NoticeKind::Success, MsgButtons::Ok, MsgIcon::Information, text);
}

void ZOZIUpgradeDlg::ShowAbortNotice() {
  const bool german = NoticeLanguage() == texts::Language::German;
  ShowNotice(texts::NoticeKind::Abort, MsgButtons::Ok, german ? MsgIcon::None : MsgIcon::Information);
}

void ZOZIUpgradeDlg::BeginWait() {
  // A flag, not a counter: after two BeginWait calls a single EndWait already clears it.
  m_waitCursor = 1;
  m_host.BeginWaitCursor();
}

void ZOZIUpgradeDlg::EndWait() {
  m_waitCursor = 0;
  m_host.EndWaitCursor();
}

std::string PathNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "a/b.bin" gives "b.bin"; a path ending in '/' gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeviceIdText(const std::array<char, 17>& id) {
  // The search stops at index 16, so an id without a NUL yields 16 characters and the last byte is
  // never read.
  return std::string(id.data(), std::find(id.begin(), id.begin() + 16, '\0'));
}

void SetDeviceId(std::array<char, 17>& id, const std::string& text) {
  // Clearing first removes the tail of a longer earlier id. With at most 16 characters copied,
  // index 16 stays NUL: a 20-character text keeps its first 16.
  id.fill('\0');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 16), id.begin());
}
