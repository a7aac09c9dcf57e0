// The reasons beside string 160 and the start-up problems: every case has its own text in
// each language, and a package renamed by a second download is told its original name.
#include <gtest/gtest.h>

#include <set>

#include "texts/PackageRefusal.h"
#include "texts/StartupNotices.h"

namespace {

using texts::Language;

// The tests that loop over languages cover just these; a new language has to be added here.
constexpr Language kLanguages[] = {Language::English, Language::German, Language::French};

// An empty result means the name is no second download. The cases fix the form: at least one digit
// in parentheses directly before the .ppu extension, with or without a space in front, and some
// name left once that is cut off. The extension keeps its letter case, so "update(2).PPU" gives
// "update.PPU".
TEST(PackageRefusal, SecondDownloadNamesLeadBackToTheOriginal) {
  const std::pair<const char*, const char*> cases[] = {
      {"VESK710M_CrossCert_V1.2.3 (1).ppu", "VESK710M_CrossCert_V1.2.3.ppu"},
      {"update(2).PPU", "update.PPU"},
      {"update (12).ppu", "update.ppu"},
      {"update.ppu", ""},
      {"update (1).bak", ""},
      {"update ().ppu", ""},
      {"update (x).ppu", ""},
      {"(1).ppu", ""},
      {" (1).ppu", ""},
      {"update 1).ppu", ""},
  };
  for (const auto& [name, original] : cases) EXPECT_EQ(texts::OriginalDownloadName(name), original) << name;
}

TEST(PackageRefusal, EveryReasonIsItsOwnInEachLanguage) {
  // Listed by hand: a new load status is checked only once it is added here.
  const PpuLoadStatus rejected[] = {
      PpuLoadStatus::NoPath,       PpuLoadStatus::NoFileName,     PpuLoadStatus::NoKeys,
      PpuLoadStatus::CannotOpen,   PpuLoadStatus::TooShort,       PpuLoadStatus::BadSignature,
      PpuLoadStatus::DownloadFile, PpuLoadStatus::BadPublicKey,   PpuLoadStatus::MemberUnreadable,
      PpuLoadStatus::NoMemory,     PpuLoadStatus::CatalogNotJson, PpuLoadStatus::MemberNotInCatalog,
      PpuLoadStatus::NoFirmware,   PpuLoadStatus::CryptoFailure,
  };
  // Shared by all languages and by both kinds of reason, so 14 statuses and 2 checks in 3
  // languages must give 48 different texts. A translation left as a copy of the English text fails
  // as well.
  std::set<std::string> seen;
  for (Language language : kLanguages) {
    for (PpuLoadStatus status : rejected) {
      const std::string text = texts::PackageRefusalDetails(status, "update.ppu", language);
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
    for (auto check : {texts::PackageCheck::NoParts, texts::PackageCheck::FirstPartUnreadable})
      EXPECT_TRUE(seen.insert(texts::PackageCheckDetails(check, language)).second);
  }
}

// The general rule must appear for both names, the rename hint only where an original name can be
// worked out: "renamed.ppu" has no number to cut off, "update (1).ppu" leads back to "update.ppu".
TEST(PackageRefusal, ARenamedDownloadIsToldToKeepItsName) {
  const struct {
    Language language;
    const char* keepName;  // the general rule, for every renamed package
    const char* renameTo;  // the hint for a second download
  } cases[] = {
      {Language::English, "must keep its original file name", "Rename it to \"update.ppu\""},
      {Language::German, "ursprünglichen Dateinamen behalten", "in \"update.ppu\" um"},
      {Language::French, "garder son nom de fichier d'origine", "Renommez-le en « update.ppu »"},
  };
  for (const auto& c : cases) {
    const std::string plain =
        texts::PackageRefusalDetails(PpuLoadStatus::CatalogNotJson, "renamed.ppu", c.language);
    EXPECT_NE(plain.find(c.keepName), std::string::npos) << plain;
    EXPECT_EQ(plain.find(c.renameTo), std::string::npos) << plain;
    const std::string twice =
        texts::PackageRefusalDetails(PpuLoadStatus::CatalogNotJson, "update (1).ppu", c.language);
    EXPECT_NE(twice.find(c.renameTo), std::string::npos) << twice;
    EXPECT_NE(twice.find(c.keepName), std::string::npos) << twice;
    // Only the decryption failure comes from a changed name.
    EXPECT_EQ(texts::PackageRefusalDetails(PpuLoadStatus::BadSignature, "update (1).ppu", c.language)
                  .find(c.renameTo),
              std::string::npos);
  }
}

// A name that itself holds a placeholder is shown as it is, in both places.
TEST(PackageRefusal, ANameHoldingAPlaceholderIsShownAsItIs) {
  // Filling in the name and then searching the result for the next placeholder would also hit the
  // %2 inside the name and garble it. The name is expected twice, once as given and once without
  // its download number.
  const struct {
    const char* name;
    const char* shown;
    const char* renameTo;
  } cases[] = {
      {"x%2 (1).ppu", "The name \"x%2 (1).ppu\"", "Rename it to \"x%2.ppu\""},
      {"%1%2 (3).ppu", "The name \"%1%2 (3).ppu\"", "Rename it to \"%1%2.ppu\""},
  };
  for (const auto& c : cases) {
    const std::string text =
        texts::PackageRefusalDetails(PpuLoadStatus::CatalogNotJson, c.name, Language::English);
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_NE(text.find(c.renameTo), std::string::npos) << text;
  }
}

// The reason passed in must stand on a line of its own, which the line breaks around REASON check.
TEST(StartupNotices, EachProblemSaysWhatToDoInEachLanguage) {
  const std::pair<Language, const char*> advice[] = {{Language::English, "What to do:"},
                                                     {Language::German, "Was zu tun ist:"},
                                                     {Language::French, "Que faire :"}};
  for (const auto& [language, whatToDo] : advice) {
    for (auto problem : {texts::StartupProblem::NoKeys, texts::StartupProblem::KeysRefused,
                         texts::StartupProblem::CannotStart}) {
      const texts::StartupNotice notice = texts::StartupProblemNotice(problem, "REASON", language);
      EXPECT_FALSE(notice.caption.empty());
      EXPECT_NE(notice.text.find(whatToDo), std::string::npos) << notice.text;
      EXPECT_NE(notice.text.find("\nREASON\n"), std::string::npos) << notice.text;
    }
    // Without keys the notice has to name the setting that supplies them, even when no reason is
    // given.
    const texts::StartupNotice keys =
        texts::StartupProblemNotice(texts::StartupProblem::NoKeys, "", language);
    EXPECT_NE(keys.text.find("PackageKeyFile="), std::string::npos);
    // Three line breaks in a row would be two blank lines, the gap an empty reason leaves if its
    // surrounding breaks are kept.
    EXPECT_EQ(keys.text.find("\n\n\n"), std::string::npos);
  }
}

}  // namespace
