#include <gtest/gtest.h>

#include "device/TerminalIdentity.h"

namespace {

TEST(IdentifyDescribedTerminal, FirstOccurrenceOfEachToken) {
  DescribedIdentity id;
  ASSERT_TRUE(IdentifyDescribedTerminal("KVRAX VESK 71 RTM V 1.2.3 V.4.5.6 V 7.8.9 V.9.9.9", id));
  EXPECT_EQ(id.fwVersion3, 0x010203u);
  EXPECT_EQ(id.loaderVersion3, 0x040506u);
}

TEST(IdentifyDescribedTerminal, MakerAndModelWinOverLaterTokens) {
  DescribedIdentity id;
  // Both vendor marks and both models: the maker and 710 are asked for first.
  ASSERT_TRUE(IdentifyDescribedTerminal("DEWBX KVRAX VESK 72 VESK 71 RTM DFU V 1.2.3 V.4.5.6", id));
  EXPECT_EQ(id.secondVendor, 0);
  EXPECT_EQ(id.deviceModel, 710u);
  EXPECT_EQ(id.dfuMode, 0);  // RTM is asked for before DFU
}

TEST(IdentifyDescribedTerminal, RefusalKeepsWhatWasReadBefore) {
  DescribedIdentity id{0, 0, 1, 7, 7};
  EXPECT_FALSE(IdentifyDescribedTerminal("DEWBX VESK 72 V 1.2.3 V.4.5.6", id));  // no mode
  EXPECT_EQ(id.secondVendor, 1);
  EXPECT_EQ(id.deviceModel, 720u);
  EXPECT_EQ(id.dfuMode, 0);
  EXPECT_EQ(id.fwVersion3, 7u);  // versions are only stored with a mode

  DescribedIdentity noModel{0, 710, 0, 0, 0};
  EXPECT_FALSE(IdentifyDescribedTerminal("DEWBX VESK 73 V 1.2.3 V.4.5.6 RTM", noModel));
  EXPECT_EQ(noModel.secondVendor, 1);
  EXPECT_EQ(noModel.deviceModel, 710u);
}

TEST(IdentifyDescribedTerminal, DescribedMeansVersionsStated) {
  EXPECT_TRUE(IsDescribedTerminal("kvrax v 1.2.3"));
  EXPECT_FALSE(IsDescribedTerminal("KVRAX VESK 710"));
  EXPECT_FALSE(IsDescribedTerminal("KVRAX V1.2.3"));
}

}  // namespace
