// The installed udev rule and the default setting name the same vendor: a terminal the
// wizard looks for must also be one the user may open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "wizard/WizardSettings.h"

TEST(UdevRule, GrantsTheSeatAccessToTheMakersTerminals) {
  std::ifstream in(std::string(ZOZI_SOURCE_DIR) + "/data/udev/70-zozi-upgrade.rules");
  ASSERT_TRUE(in);
  std::string rule;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rule += line;
  const std::string vendor = WizardSettings{}.makerUsbVendorId.substr(4);
  EXPECT_NE(rule.find("ATTR{idVendor}==\"" + vendor + "\""), std::string::npos) << rule;
  EXPECT_NE(rule.find("TAG+=\"uaccess\""), std::string::npos) << rule;
  EXPECT_NE(rule.find("SUBSYSTEM==\"usb\""), std::string::npos) << rule;
}
