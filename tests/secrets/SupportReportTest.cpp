// The support report is most wanted when the terminals cannot be reached: with a device
// backend that cannot be started it is still written, says why in place of the terminals,
// and the run ends with the settings exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli/CliExitCodes.h"
#include "package/PackageTestKit.h"
#include "ppu/PpuRunner.h"

namespace {

using ppu_test::RunResult;

TEST(SupportReport, WrittenWhenTheDeviceBackendCannotStart) {
  struct Case {
    const char* what;
    const char* settings;
    const char* reason;  // part of what the report and standard error say; {dir}: the test's folder
  };
  const Case cases[] = {
      {"simulation file missing", "DeviceBackend=sim\nSimulationFile=absent.json\n",
       "cannot read simulation file {dir}/absent.json"},
      {"unknown backend", "DeviceBackend=serial\n", "unknown device backend \"serial\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pkg_test::TempDir dir;
    pkg_test::WriteFile(dir / "zozi-upgrade.conf", c.settings);
    const std::string conf = dir / "zozi-upgrade.conf";
    const std::string report = dir / "report.txt";
    std::string reason = c.reason;
    if (const size_t at = reason.find("{dir}"); at != std::string::npos)
      reason.replace(at, 5, dir.path().string());
    const RunResult run = ppu_test::RunProgram(
        ZOZI_UPGRADE_PATH, {"--settings", conf, "--support-report", report}, dir.path().string());
    EXPECT_EQ(run.exitCode, kCliSetup) << run.All();
    EXPECT_NE(run.out.find("Support report written to " + report), std::string::npos) << run.All();
    EXPECT_NE(run.err.find("the device backend could not be started: " + reason), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; the report lists no terminal\n"), std::string::npos) << run.err;
    const std::string text = pkg_test::ReadFile(report);
    EXPECT_NE(
        text.find("== Attached terminals ==\nnot known: the device backend could not be started: " + reason),
        std::string::npos)
        << text;
    // All else is there as ever.
    for (const char* part : {"== Program ==", "== Settings ==", "== Key checks ==",
                             "== Last attempts of the history ==", "== USB access =="})
      EXPECT_NE(text.find(part), std::string::npos) << part;
    struct stat st {};
    ASSERT_EQ(stat(report.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A name taken already: nothing replaced, and both reasons said.
    const RunResult again = ppu_test::RunProgram(
        ZOZI_UPGRADE_PATH, {"--settings", conf, "--support-report", report}, dir.path().string());
    EXPECT_EQ(again.exitCode, kCliSetup);
    EXPECT_NE(again.err.find("the report was not written either"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(pkg_test::ReadFile(report), text);
  }
}

}  // namespace
