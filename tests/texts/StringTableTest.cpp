#include <gtest/gtest.h>

#include <set>

#include "texts/HostTexts.h"
#include "texts/Language.h"
#include "texts/Notices.h"
#include "texts/StringTable.h"

namespace {

// Ids of the English block that the wizard never names.
const std::set<int> kUnused = {131, 132, 133, 134, 135, 136, 190, 191};

// The English block 96 to 193 holds 98 ids, so the offsets put German at 194 to 291 and French at
// 292 to 389. The ids 95 and 390 lie just outside the three blocks.
TEST(StringTable, EveryIdExistsInAllThreeLanguages) {
  for (int id = 96; id <= 193; ++id) {
    if (kUnused.count(id)) {
      EXPECT_FALSE(texts::HasString(id)) << id;
      continue;
    }
    for (int offset : {0, 98, 196}) {
      EXPECT_TRUE(texts::HasString(id + offset)) << id + offset;
      EXPECT_FALSE(texts::LoadString(id + offset).empty()) << id + offset;
    }
  }
  EXPECT_FALSE(texts::HasString(95));
  EXPECT_FALSE(texts::HasString(390));
}

TEST(HostTexts, EveryEntryExistsInAllThreeLanguagesWithItsPlaceholder) {
  const auto& entries = texts::HostTextEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const texts::HostTextEntry& e = entries[i];
    EXPECT_EQ(static_cast<size_t>(e.key), i);  // one entry per key, in order
    const std::string en = e.english, de = e.german, fr = e.french;
    EXPECT_FALSE(en.empty() || de.empty() || fr.empty()) << i;
    const bool placeholder = en.find("%1") != std::string::npos;
    EXPECT_EQ(de.find("%1") != std::string::npos, placeholder) << i;
    EXPECT_EQ(fr.find("%1") != std::string::npos, placeholder) << i;
  }
  EXPECT_EQ(entries.size(), static_cast<size_t>(texts::HostText::HistoryUnwritableQuestion) + 1);
  EXPECT_EQ(texts::HostTextFor(texts::HostText::UnknownTerminalError, texts::Language::English, "218"),
            "The terminal reported an unknown error (status 218).");
  EXPECT_EQ(texts::HostTextFor(texts::HostText::UnknownTerminalError, texts::Language::German, "218"),
            "Das Gerät hat einen unbekannten Fehler gemeldet (Status 218).");
  EXPECT_EQ(texts::HostTextFor(texts::HostText::UnknownTerminalError, texts::Language::French, "218"),
            "L'appareil a signalé une erreur inconnue (état 218).");
}

// Trailing spaces and line breaks belong to the texts, so tidying them up in the table fails here.
TEST(StringTable, KeepsSpacingAccentsAndEscapesExactly) {
  struct Case {
    int id;
    const char* text;
  } cases[] = {
      {167, "Upgrade successful passed! "},
      {118, "Dummy"},
      {118 + 98, "Dummy"},
      {118 + 196, "Fonction d'hôte échouée."},
      {99, "Click \"Finish\" to close the wizard."},
      {188 + 98, "Bitte überprüfen Sie die RAVUpgrade.ini Datei!  "},
      {185, "Please adjust the standard display of the card terminal first! \n\n"},
      {187 + 196, " La partie"},
      {130, "Dummy"},
  };
  for (const Case& c : cases) EXPECT_EQ(texts::LoadString(c.id), c.text) << c.id;
}

// The low ten bits of the identifier are the primary language, the bits above them the region:
// 0x0807 and 0x0407 both give 0x07, German. Languages without texts of their own, such as 0x0410,
// fall back to English.
TEST(Language, PrimaryLanguageDecides) {
  struct Case {
    uint16_t id;
    texts::Language lang;
    int offset;
  } cases[] = {
      {0x0407, texts::Language::German, 98},  {0x0807, texts::Language::German, 98},
      {0x040C, texts::Language::French, 196}, {0x080C, texts::Language::French, 196},
      {0x0410, texts::Language::English, 0},  {0x0C0A, texts::Language::English, 0},
      {0x0409, texts::Language::English, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts::LanguageFromId(c.id), c.lang) << std::hex << c.id;
    EXPECT_EQ(texts::StringOffset(texts::LanguageFromId(c.id)), c.offset) << std::hex << c.id;
  }
}

// The region is kept, so de_CH and de_DE differ here although both lead to German. "C" and an
// empty name count as US English.
TEST(Language, LocaleNamesMapToIdentifiers) {
  EXPECT_EQ(texts::LanguageIdFromLocaleName("de_CH.UTF-8"), 0x0807);
  EXPECT_EQ(texts::LanguageIdFromLocaleName("de_DE.UTF-8"), 0x0407);
  EXPECT_EQ(texts::LanguageIdFromLocaleName("fr_BE.UTF-8"), 0x080C);
  EXPECT_EQ(texts::LanguageIdFromLocaleName("C.UTF-8"), 0x0409);
  EXPECT_EQ(texts::LanguageIdFromLocaleName(""), 0x0409);
}

TEST(Notices, SettingsAndArgumentTakeTheirPlaces) {
  const texts::ContactData contact{"0800 1-2", "www.example.test"};
  const auto abortEn = texts::NoticeFor(texts::NoticeKind::Abort, texts::Language::English, contact);
  EXPECT_NE(abortEn.text.find("hotline 0800 1-2 for assistance"), std::string::npos);
  EXPECT_NE(abortEn.text.find("web site www.example.test to download"), std::string::npos);
  EXPECT_EQ(abortEn.text.back(), '.');
  // The German success notice keeps both fixed pieces around an empty argument.
  const auto successDe = texts::NoticeFor(texts::NoticeKind::Success, texts::Language::German, contact, "");
  EXPECT_NE(successDe.text.find("erfolgreich mit der\n aktualisiert."), std::string::npos);
  // The French success notice leaves the argument out. The check works only while neither the
  // notice nor the contact data contains a capital X.
  const auto successFr = texts::NoticeFor(texts::NoticeKind::Success, texts::Language::French, contact, "X");
  EXPECT_EQ(successFr.text.find('X'), std::string::npos);
}

}  // namespace
