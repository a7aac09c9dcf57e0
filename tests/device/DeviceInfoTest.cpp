#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/DeviceInfo.h"

namespace {

DeviceInfoBuffer Info(const std::string& text) {
  DeviceInfoBuffer info{};
  std::copy_n(text.begin(), std::min(text.size(), info.size()), info.begin());
  return info;
}

std::string Filler(size_t n) {
  return std::string(n, 'x');
}

TEST(SecondVendor, NameFromPosition17InAnyCase) {
  EXPECT_TRUE(IsSecondVendorDevice(Info(Filler(17) + "WoBrAx 720")));
  EXPECT_TRUE(IsSecondVendorDevice(Info(Filler(40) + "wobrax")));
  EXPECT_TRUE(IsSecondVendorDevice(Info(Filler(17) + "wwobrax")));  // a false start does not stop the scan
  EXPECT_TRUE(IsSecondVendorDevice(Info(Filler(124) + "WOBRAX")));  // fills the buffer to its end
}

TEST(SecondVendor, NotBeforePosition17NorCutShort) {
  EXPECT_FALSE(IsSecondVendorDevice(Info(Filler(10) + "wobrax" + Filler(20))));
  EXPECT_FALSE(IsSecondVendorDevice(Info(Filler(16) + "wobrax")));
  EXPECT_FALSE(IsSecondVendorDevice(Info(Filler(125) + "wobra")));  // end of the buffer, no NUL
  EXPECT_FALSE(IsSecondVendorDevice(Info(Filler(60) + "wob")));     // end of the text
  EXPECT_FALSE(IsSecondVendorDevice(Info("")));
  EXPECT_FALSE(IsSecondVendorDevice(nullptr, 0));
}

TEST(SecondVendor, TextAfterNulIsNotRead) {
  DeviceInfoBuffer info = Info(Filler(20));
  const std::string name = "wobrax";
  std::copy(name.begin(), name.end(), info.begin() + 40);  // behind the terminating NUL
  EXPECT_FALSE(IsSecondVendorDevice(info));
}

TEST(SecondVendor, ShortBufferIsNotOverread) {
  const std::string text = Filler(17) + "wobrax";
  // Only 20 bytes are the caller's: the name is cut short there.
  EXPECT_FALSE(IsSecondVendorDevice(reinterpret_cast<const uint8_t*>(text.data()), 20));
  EXPECT_TRUE(IsSecondVendorDevice(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// "F", filler, 0xD7 at 17, filler, the number at 68..72, filler up to `length`.
std::string DeviceText(size_t length, char at17 = '\xD7', const std::string& number = "12345") {
  std::string text = "F" + Filler(16) + at17 + Filler(50) + number;
  text.resize(length, 'y');
  return text;
}

struct NumberCase {
  const char* name;
  std::string text;
  int result;
  uint32_t number;
};

TEST(ReadDeviceNumber, Table) {
  const NumberCase cases[] = {
      {"valid", DeviceText(80), 0, 12345},
      {"shortest", DeviceText(73), 0, 12345},
      {"longest", DeviceText(129), 0, 12345},
      {"leading zeros", DeviceText(90, '\xD7', "00042"), 0, 42},
      {"not F", "G" + DeviceText(80).substr(1), -1, 0},
      {"lower-case f", "f" + DeviceText(80).substr(1), -1, 0},
      {"too short", DeviceText(16), -1, 0},
      {"17 long", DeviceText(17), -2, 0},  // position 17 is the NUL
      {"full buffer", DeviceText(130), -1, 0},
      {"no 0xD7", DeviceText(80, 'x'), -2, 0},
      {"no 0xD7 and short", DeviceText(40, 'x'), -2, 0},
      {"0xD7 but short", DeviceText(72), -1, 0},
      {"non-digit", DeviceText(80, '\xD7', "12a45"), -1, 0},
      {"blank", DeviceText(80, '\xD7', " 2345"), -1, 0},
      {"empty", "", -1, 0},
  };
  for (const NumberCase& c : cases) {
    uint32_t number = 777;
    EXPECT_EQ(ReadDeviceNumber(Info(c.text), &number), c.result) << c.name;
    EXPECT_EQ(number, c.result == 0 ? c.number : 777u) << c.name;
  }
}

TEST(ReadDeviceNumber, MissingArguments) {
  uint32_t number = 0;
  EXPECT_EQ(ReadDeviceNumber(Info(DeviceText(80)), nullptr), -1);
  EXPECT_EQ(ReadDeviceNumber(nullptr, 0, &number), -1);
  // A caller's buffer shorter than position 17 is not overread.
  const std::string text = "F" + Filler(16);
  EXPECT_EQ(ReadDeviceNumber(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &number), -2);
}

TEST(OlderModelMark, NineAndBlankAtPositions10And11) {
  EXPECT_TRUE(HasOlderModelMark(Info("VESK 7xx  9 M")));
  EXPECT_FALSE(HasOlderModelMark(Info("VESK 7xx  8 M")));
  EXPECT_FALSE(HasOlderModelMark(Info("VESK 7xx  9M")));
  EXPECT_FALSE(HasOlderModelMark(Info("")));
  // Bytes behind the end of the text are not part of it.
  DeviceInfoBuffer info = Info("short");
  info[10] = '9';
  info[11] = ' ';
  EXPECT_FALSE(HasOlderModelMark(info));
}

}  // namespace
