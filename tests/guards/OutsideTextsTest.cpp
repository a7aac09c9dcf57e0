// Texts from outside (a --device value, a terminal's ID and strings, a file name) reach the
// screen as \xNN, so that none of them can clear it, move the cursor or ring the bell.
#include <gtest/gtest.h>

#include "WizardProcess.h"
#include "cli/CliExitCodes.h"

namespace {

using guards_test::Outcome;
using guards_test::WizardFolder;

bool HasControlByte(const std::string& text) {
  for (const unsigned char c : text)
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

TEST(OutsideTexts, ReachTheScreenEscaped) {
  WizardFolder folder(guards_test::QuickTerminal(
      {{"id", "0071\x1b[2J456"}, {"description", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0\x07"}}));
  const std::vector<std::string> settings = {"--settings", folder.Path("zozi-upgrade.conf")};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* shown;  // what the screen shows of the outside text
  };
  const Case cases[] = {
      {"--list of a terminal whose ID holds ESC", {"--list"}, "0071\\x1B[2J456"},
      {"a --device value with control characters",
       {"--cli", "--device", "\x1b[2J\x07", "--package", folder.Path("VESK710M_CrossCert_V1.2.3.ppu")},
       "\\x1B[2J\\x07"},
      {"a package file name with control characters",
       {"--cli", "--device", "0071\x1b[2J456", "--package", folder.Path("up\x1b[1mdate.ppu")},
       "up\\x1B[1mdate.ppu"},
      {"the fleet's line prefix",
       {"--cli", "--all", "--package", folder.Path("VESK710M_CrossCert_V1.2.3.ppu")},
       "0071\\x1B[2J456: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = settings;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = folder.Wait(folder.Start(args, "run"), "run");
    EXPECT_FALSE(HasControlByte(run.out)) << c.what << "\n" << run.out;
    EXPECT_FALSE(HasControlByte(run.err)) << c.what << "\n" << run.err;
    EXPECT_NE((run.out + run.err).find(c.shown), std::string::npos) << c.what << "\n" << run.out << run.err;
  }
}

}  // namespace
