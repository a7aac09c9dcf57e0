// The rules of an installation that need no dialog: result codes, final statuses, the
// progress display, version texts and the judgement of the versions read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device/DeviceChangeRules.h"
#include "device/DeviceLibrary.h"
#include "install/EntryResults.h"
#include "install/EntryVerification.h"
#include "install/InstallVersionTexts.h"
#include "install/ProgressRules.h"

namespace {

// Checks the decisions of an installation as plain function calls, without dialog, terminal or
// clock. The tests go from the result code of a start and the final status, through the progress
// display, to the version texts and the verdict on what the terminal reports afterwards; the last
// one filters device notifications. Versions come in two codings, BCD such as 0x0312 for 3.12 and
// three-part such as 0x040701 for 4.7.1, and a version of 0 counts as absent in the texts. Spinner
// and typing keep their state in the caller's variables, so their calls build on each other.
struct CodeCase {
  uint32_t code;
  EntryMessage message;
  int stringId;
  int returnPage;
  bool hideNotice;
  bool failedStart;
};

// Success and 0xDF550015 are the two rows that don't count as a failed start. 0xDF55000E and
// 0xDF550016 lie between known codes and still get string 151, so a mere range check would not do.
TEST(EntryResults, EveryCodeOfTheTableAndUnknownCodes) {
  const CodeCase cases[] = {
      {0x00000000, EntryMessage::None, 0, -1, false, false},
      {0xDF550001, EntryMessage::String, 152, -1, false, true},
      {0xDF550002, EntryMessage::String, 153, -1, false, true},
      {0xDF550003, EntryMessage::String, 154, -1, false, true},
      {0xDF550004, EntryMessage::String, 155, 1, false, true},
      {0xDF550005, EntryMessage::ProductMismatchNotice, 0, -1, false, true},
      {0xDF550006, EntryMessage::String, 143, 0, true, true},
      {0xDF550007, EntryMessage::String, 144, -1, false, true},
      {0xDF550008, EntryMessage::String, 145, -1, false, true},
      {0xDF550009, EntryMessage::String, 146, 2, true, true},
      {0xDF55000A, EntryMessage::String, 147, 0, false, true},
      {0xDF55000B, EntryMessage::LoaderVersion, 0, -1, false, true},
      {0xDF55000C, EntryMessage::VersionMismatchNotice, 0, -1, false, true},
      {0xDF55000D, EntryMessage::String, 150, -1, false, true},
      {0xDF550015, EntryMessage::None, 0, -1, false, false},
      {0xDF550017, EntryMessage::Text, 0, -1, false, true},
      {0xDF550018, EntryMessage::Text, 0, -1, false, true},
      // Not in the table: unknown errors.
      {0xDF55000E, EntryMessage::String, 151, -1, false, true},
      {0xDF550016, EntryMessage::String, 151, -1, false, true},
      {0x00000005, EntryMessage::String, 151, -1, false, true},
      {0xFFFFFFFF, EntryMessage::String, 151, -1, false, true},
  };
  for (const CodeCase& c : cases) {
    const EntryResultRule rule = LookupEntryResult(c.code);
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(rule.message, c.message);
    // In rows with another kind of message the 0 is just a filler, so the string id is compared
    // for String alone.
    if (c.message == EntryMessage::String) {
      EXPECT_EQ(rule.stringId, c.stringId);
    }
    EXPECT_EQ(rule.returnPage, c.returnPage);
    EXPECT_EQ(rule.hideNotice, c.hideNotice);
    EXPECT_EQ(rule.failedStart, c.failedStart);
  }
}

// The id is 192 plus the status: -90 gives 102 and -63 gives 129. One step outside at either end,
// -91 or -62, gives 0. The extreme values require the range check before the addition, since
// INT32_MAX + 192 would overflow.
TEST(EntryResults, FinalStatusesInsideTheStringRangeHaveTheirString) {
  const std::pair<int32_t, int> cases[] = {{-90, 102},     {-75, 117},    {-74, 118}, {-63, 129},
                                           {-91, 0},       {-62, 0},      {5, 0},     {1000, 0},
                                           {INT32_MIN, 0}, {INT32_MAX, 0}};
  for (const auto& [status, id] : cases) EXPECT_EQ(FinalStatusStringId(status), id) << status;
}

// The values fit 100 * (1 - e^(-n/2400)) rounded down: 24 events give 0.995 and show 0, 25 give
// 1.04 and show 1, 2400 give 63.2 and show 63.
TEST(ProgressRules, ManifestationEstimateCountsEventsLikeACharge) {
  EXPECT_EQ(ManifestationPercent(0), 0);
  EXPECT_EQ(ManifestationPercent(24), 0);
  EXPECT_EQ(ManifestationPercent(25), 1);  // so the 26th event after the first 100 shows 1
  EXPECT_EQ(ManifestationPercent(2400), 63);
  EXPECT_EQ(ManifestationPercent(11999), 99);
  EXPECT_EQ(ManifestationPercent(12000), 99);
  // Here the curve itself would round to 100, so the limit of 99 has to be applied separately.
  EXPECT_EQ(ManifestationPercent(1e9), 99);
  int last = 0;
  // The estimate may neither step back nor reach 100 at any count; ASSERT stops at the first bad
  // value instead of reporting thousands.
  for (int n = 0; n < 13000; ++n) {
    const int m = ManifestationPercent(n);
    ASSERT_GE(m, last);
    ASSERT_LT(m, 100);
    last = m;
  }
}

// The frames repeat after four steps, so the ninth equals the first. The caller must pass
// nextCounter back in, or the spinner stands still.
TEST(ProgressRules, SpinnerStartsWithDashesAndTurns) {
  int counter = 4;
  std::string frames;
  std::string cursors;
  for (int i = 0; i < 9; ++i) {
    const SpinnerFrame f = SpinnerFrameFor(counter);
    frames += std::string(f.text) + " ";
    cursors += f.cursor;
    counter = f.nextCounter;
  }
  EXPECT_EQ(frames, "-- \\ | / -- \\ | / -- ");
  EXPECT_EQ(cursors, "!\\!/!\\!/!");
}

// A step adds one character and puts the cursor behind it. Once the text is complete, the next
// step clears it and returns the cursor alone, so "abc" repeats every four calls.
TEST(ProgressRules, TypingWritesTheTextBehindACursorAndStartsOver) {
  std::string typed = " ";
  size_t position = 0;
  std::vector<std::string> shown;
  const char cursors[] = "!\\!/";
  for (int i = 0; i < 8; ++i) shown.push_back(AdvanceTyping("abc", cursors[i % 4], typed, position));
  const std::vector<std::string> expected = {"a!", "ab\\", "abc!", "/", "a!", "ab\\", "abc!", "/"};
  EXPECT_EQ(shown, expected);
}

// In UTF-8 "ä" takes two bytes, which must be added in one step. The fourth call therefore gives
// "Gerä!" and the fifth the whole word, although it has six bytes.
TEST(ProgressRules, TypingNeverSplitsACharacter) {
  std::string typed = " ";
  size_t position = 0;
  EXPECT_EQ(AdvanceTyping("Gerät", '!', typed, position), "G!");
  AdvanceTyping("Gerät", '!', typed, position);
  AdvanceTyping("Gerät", '!', typed, position);
  EXPECT_EQ(AdvanceTyping("Gerät", '!', typed, position), "Gerä!");
  EXPECT_EQ(AdvanceTyping("Gerät", '/', typed, position), "Gerät/");
}

// The two PIN notices map to neighbouring strings, 128 to 185 and 129 to 186; the values 0 and 130
// are refused.
TEST(ProgressRules, PinNoticesAndPartResult) {
  EXPECT_TRUE(IsPinNotice(128));
  EXPECT_TRUE(IsPinNotice(129));
  EXPECT_FALSE(IsPinNotice(0));
  EXPECT_FALSE(IsPinNotice(130));
  EXPECT_EQ(PinNoticeStringId(128), 185);
  EXPECT_EQ(PinNoticeStringId(129), 186);
  EXPECT_EQ(PinNoticeStringId(0), 0);
  EXPECT_EQ(PartResultText("Part", 1, 3, "was successful. ", "Click \"Next\" to continue."),
            "Part 1/3 \nwas successful. \nClick \"Next\" to continue.");
  EXPECT_EQ(FormatNumbers("(%d/%d)", 2, 3), "(2/3)");
  // The doubled percent sign comes out as one, as in printf.
  EXPECT_EQ(FormatNumbers("Download: %d %%", 42), "Download: 42 %");
}

TEST(InstallVersionTexts, NoticeAndRowTextsInBothSchemes) {
  EXPECT_EQ(BcdVersionLine("Firmware", 0x0312), "\n\n Firmware Version: V3.12 ");
  // The firmware is preferred when both versions are known; the loader is named only if the
  // firmware is 0. Unlike the read-back texts, this one has no trailing space.
  EXPECT_EQ(EntryStartVersionText(0x040701, 0x010200), "\n\n Firmware Version: V 4.7.1");
  EXPECT_EQ(EntryStartVersionText(0, 0x010200), "\n\n Loader Version: V 1.2.0");
  EXPECT_EQ(EntryStartVersionText(0, 0), "");

  ReadBackVersions v;
  v.threePart = true;
  v.fw3 = 0x040701;
  v.loader3 = 0x010300;
  EXPECT_EQ(ReadBackVersionText(v), "\n\n Firmware Version: V 4.7.1 ");
  v.loaderOnly = true;
  EXPECT_EQ(ReadBackVersionText(v), "\n\n Loader Version: V 1.3.0 ");
  // A fresh object clears threePart, so the texts now come from the BCD members: 0x0400 reads
  // 4.00, with both minor digits kept.
  v = ReadBackVersions{};
  v.fw = 0x0400;
  v.loader = 0x0105;
  EXPECT_EQ(ReadBackVersionText(v), "\n\n Firmware Version: V4.00 ");
  v.loaderOnly = true;
  EXPECT_EQ(ReadBackVersionText(v), "\n\n Loader Version: V1.05 ");

  // The flag drops the firmware from the row if a loader version is there to show. With loader 0
  // the firmware stays despite the flag, and with neither version the text passed last is kept.
  EXPECT_EQ(ThreePartAfterRowText(0x040701, 0x010300, false, "x"), "V 4.7.1  + Loader V 1.3.0 ");
  EXPECT_EQ(ThreePartAfterRowText(0x040701, 0x010300, true, "x"), "Loader V 1.3.0 ");
  EXPECT_EQ(ThreePartAfterRowText(0x040701, 0, true, "x"), "V 4.7.1 ");
  EXPECT_EQ(ThreePartAfterRowText(0, 0x010300, false, "x"), "Loader V 1.3.0 ");
  EXPECT_EQ(ThreePartAfterRowText(0, 0, false, "shown"), "shown");

  // The flag changes just the spacing before the plus sign.
  EXPECT_EQ(BcdReturnRowText(0x0312, 0x0105, false), "V3.12 + Loader V1.05 ");
  EXPECT_EQ(BcdReturnRowText(0x0312, 0x0105, true), "V3.12  + Loader V1.05 ");
  EXPECT_EQ(BcdReturnRowText(0x0312, 0, false), "V3.12 ");
  // The row looks the same as without a loader; the high byte 0x0A holds a digit that BCD doesn't
  // have.
  EXPECT_EQ(BcdReturnRowText(0x0312, 0x0A00, false), "V3.12 ");
}

// A cell matches if it contains the id, and the first match wins: row 1 is returned although row 2
// holds exactly the id. -1 means not found.
TEST(EntryVerification, FindsTheTerminalInAnyLetterCase) {
  const std::vector<std::string> ids = {"OTHER", "x-ab12cd-y", "AB12CD"};
  EXPECT_EQ(FindRowWithDeviceId(ids, "ab12cd"), 1);
  EXPECT_EQ(FindRowWithDeviceId(ids, "AB12CD"), 1);
  EXPECT_EQ(FindRowWithDeviceId(ids, "zz"), -1);
  // Only the first 16 characters of a cell count.
  EXPECT_EQ(FindRowWithDeviceId({"0123456789abcdefXY"}, "XY"), -1);
}

// The versions read back come first, then the targets. Without the flag the loader 1.2.0 is
// ignored although 1.3.0 is the target, while firmware 4.7.0 against 4.7.1 fails in spite of a
// fitting loader.
TEST(EntryVerification, ThreePartJudgement) {
  EXPECT_FALSE(ThreePartEntryFailed(0x040701, 0x010200, 0x040701, 0x010300, false));
  EXPECT_TRUE(ThreePartEntryFailed(0x040700, 0x010300, 0x040701, 0x010300, false));
  // A needed bootloader update: an older loader fails although the firmware fits.
  EXPECT_TRUE(ThreePartEntryFailed(0x040701, 0x010200, 0x040701, 0x010300, true));
  EXPECT_FALSE(ThreePartEntryFailed(0x040701, 0x010300, 0x040701, 0x010300, true));
  // The loader target is a minimum, so 1.4.0 passes where 1.3.0 is needed.
  EXPECT_FALSE(ThreePartEntryFailed(0x040701, 0x010400, 0x040701, 0x010300, true));
}

// Groups are compared by value, so 003.012 equals 3.12 in spite of the leading zeros.
TEST(EntryVerification, BcdJudgementAfterTheLastEntry) {
  // Two groups on both sides: the third reads 9999 on each and compares equal.
  EXPECT_FALSE(BcdEntryFailed("003.012.---", "3.12", false, 0, ""));
  EXPECT_TRUE(BcdEntryFailed("003.011.---", "003.012.---", false, 0, ""));
  // Bootloader update: the Bootloader entry's text must give the loader's BCD bytes.
  EXPECT_FALSE(BcdEntryFailed("003.012.---", "003.012.---", true, 0x0105, "01.05"));
  EXPECT_TRUE(BcdEntryFailed("003.012.---", "003.012.---", true, 0x0104, "01.05"));
  // The extra group means that the text no longer gives the two bytes 01 05.
  EXPECT_TRUE(BcdEntryFailed("003.012.---", "003.012.---", true, 0x0105, "01.05.7"));
}

TEST(EntryVerification, BcdJudgementOfAReturnedTerminal) {
  struct Case {
    ReturnedBcdVersions v;
    bool failed;
  };
  // A firmware entry must hit its target exactly: 3.11 and 4.00 both fail against 3.12. With
  // target 0 only the loader was written, so the firmware must equal the earlier one (fourth
  // value) and the loader must not be below the expected one.
  const Case cases[] = {
      {{0x0312, 0x0311, 0x0312, 0x0300, 0, 0}, true},             // below the target
      {{0x0312, 0x0312, 0x0312, 0x0300, 0, 0}, false},            // at the target
      {{0x0312, 0x0400, 0x0312, 0x0300, 0, 0}, true},             // above a firmware entry's target
      {{0x0000, 0x0300, 0x0000, 0x0300, 0x0105, 0x0105}, false},  // loader-only, firmware unchanged
      {{0x0000, 0x0300, 0x0000, 0x0300, 0x0104, 0x0105}, true},   // loader below the expected
      {{0x0000, 0x0301, 0x0000, 0x0300, 0x0105, 0x0105}, true},   // loader-only, firmware changed
  };
  for (const Case& c : cases) EXPECT_EQ(ReturnedBcdFailed(c.v), c.failed) << std::hex << c.v.fwAfter;
}

// A name is forwarded if the vendor matches and its third part is the terminal's serial or
// contains "&". Letter case doesn't matter, and neither does the product id: 0711 passes as well
// as 0710.
TEST(DeviceChangeRules, ForwardsTheMakersTerminalAndItsSerialLessInstances) {
  const std::string usb = "#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  struct Case {
    std::string name;
    bool forwarded;
  };
  const Case cases[] = {
      {"\\\\?\\USB#VID_2AB7&PID_0710#0071000123" + usb, true},     // the terminal, other case
      {"\\\\?\\usb#vid_2ab7&pid_0711#5&1a2b3c&0&2" + usb, true},   // serial-less instance
      {"\\\\?\\usb#vid_2ab7&pid_0710#SN999" + usb, false},         // another terminal of the maker
      {"\\\\?\\usb#vid_1234&pid_0001#5&1a2b3c&0&2" + usb, false},  // another vendor
      {"\\\\?\\usb#vid_1234&pid_0001#0071000123" + usb, false},    // another vendor, same serial
      {"\\\\?\\usb#vid_2ab7&pid_0710#5&1a", false},                // no closing "#"
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConcernsMakerTerminal(c.name, "vid_2ab7", "0071000123"), c.forwarded) << c.name;
  EXPECT_FALSE(ConcernsMakerTerminal("\\\\?\\usb#vid_2ab7&pid_0710#x&y#", "", "0071000123"));
}

}  // namespace
