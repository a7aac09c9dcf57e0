// The package tool end to end: keys, parts that dfu-suffix accepts, packing, inspection
// with reasons, unpacking that stays inside its folder, and help texts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "PpuRunner.h"
#include "package/PackageTestKit.h"
#include "package/PartHeader.h"

namespace {

using ppu_test::RunPpu;
using ppu_test::RunResult;

// One key set serves the whole suite, while each test gets its own m_dir, so packages and parts
// written by one test cannot collide with those of another. The helpers build on each other:
// MakePart makes parts, StandardPackage packs three of them, and Inspect or a test's own unpack
// call reads the result back with the shared keys.
class PpuToolTest : public ::testing::Test {
 protected:
  // The keys come from the tool's own keygen command, so a broken keygen shows here before any
  // test runs. Every helper that packs or reads a package needs these files.
  static void SetUpTestSuite() {
    s_keys = new pkg_test::TempDir;
    const RunResult r = RunPpu({"keygen", "--out-dir", s_keys->path().string()}, s_keys->path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete s_keys;
    s_keys = nullptr;
  }

  // The three paths are valid only between SetUpTestSuite and TearDownTestSuite, because they
  // dereference s_keys.
  static std::string Key() { return *s_keys / "package.key"; }
  static std::string PublicKey() { return *s_keys / "public.pem"; }
  static std::string PrivateKey() { return *s_keys / "private.pem"; }

  RunResult Ppu(std::vector<std::string> args) { return RunPpu(args, m_dir.path().string()); }
  std::vector<std::string> KeyArgs() const { return {"--key", Key(), "--public-key", PublicKey()}; }
  // Returns the report as JSON by default, for callers that parse r.out; with json false it is the
  // text report. The exit code is left to the caller, since several tests expect inspection to
  // fail.
  RunResult Inspect(const std::string& package, bool json = true) {
    std::vector<std::string> args{"inspect"};
    for (const std::string& a : KeyArgs()) args.push_back(a);
    if (json) args.push_back("--json");
    args.push_back(package);
    return Ppu(args);
  }
  // Runs mkpart and returns the path of the new part. The options are taken by value, so the
  // command words put in front of them do not change the caller's list. A failure is recorded with
  // EXPECT because ASSERT macros need a function that returns void; the path is returned even
  // then.
  std::string MakePart(const std::string& name, std::vector<std::string> options) {
    const std::string path = m_dir / name;
    // Parts of every shape, also those no terminal would take (packages made to be refused).
    options.insert(options.begin(), {"mkpart", "--force", "--out", path});
    const RunResult r = Ppu(options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  // Packs an older-header pretreatment, an older-header bootloader with its versions at 352, and a
  // firmware part. The parts stay in m_dir as PRE.BIN, BL.BIN and FW.BIN, so a test can compare
  // unpacked files with them. Tests rely on the exact versions, device number and descriptor given
  // here.
  std::string StandardPackage(const std::string& name = "update.ppu") {
    const std::string pre =
        MakePart("PRE.BIN", {"--header", "older", "--fw-version", "1.0", "--payload-size", "700"});
    const std::string loader = MakePart(
        "BL.BIN", {"--header", "older", "--place", "352", "--fw-version", "3.12", "--loader-version", "1.5"});
    const std::string firmware =
        MakePart("FW.BIN",
                 {"--fw-version", "1.2.3", "--loader-version", "0.1.4", "--device-number", "0x10", "--target",
                  "0x0710", "--descriptor", "Cross cert list V1.2.3 pu", "--payload-size", "3K"});
    // The parts are handed over as firmware, bootloader, pretreatment, the reverse of the order in
    // which they must be installed, so a correct installation order cannot come from the command
    // line alone. The option --firmware-supported is repeated, once for each version.
    const RunResult r = Ppu({"pack",       "--out",
                             m_dir / name, "--key",
                             Key(),        "--private-key",
                             PrivateKey(), "--public-key",
                             PublicKey(),  "--terminal-type",
                             "0x0710",     "--firmware-supported",
                             "1.2.2",      "--firmware-supported",
                             "1.2.3",      "--firmware",
                             firmware,     "--bootloader",
                             loader,       "--pretreatment",
                             pre,          "--force"});
    // Older headers and a hexadecimal terminal type: packed only with --force.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return m_dir / name;
  }
  // A package written with the library's writer, for contents the tool would never pack.
  std::string WriteRaw(const std::string& name, const std::vector<PpuMemberSource>& members) {
    // The library calls take the same key files as the tool, so a raw package passes the key and
    // signature checks and inspection gets as far as the odd contents.
    PackageKey key{};
    std::string error, privateKey = pkg_test::ReadFile(PrivateKey());
    EXPECT_TRUE(ReadPackageKeyFile(Key(), &key, &error)) << error;
    EXPECT_TRUE(WritePpuPackageFile(m_dir / name, members, key, privateKey, &error)) << error;
    return m_dir / name;
  }

  // A pointer rather than an object, so the folder is made when the suite starts and deleted when
  // it ends, not during static initialization and destruction.
  static pkg_test::TempDir* s_keys;
  pkg_test::TempDir m_dir;
};

pkg_test::TempDir* PpuToolTest::s_keys = nullptr;

// Works on the shared key folder itself, so it must leave the files as they are for the tests that
// run after it.
TEST_F(PpuToolTest, KeygenWritesPrivateFilesForItsOwnerOnlyAndKeepsExistingOnes) {
  struct stat st {};
  // The explicit pair in the first entry fixes the element type, and the braced entries after it
  // convert to that type. Only the public key may be readable by others.
  for (const auto& [file, mode] : {std::pair{Key(), 0600}, {PrivateKey(), 0600}, {PublicKey(), 0644}}) {
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    // The mask drops the file type bits that st_mode also carries, leaving the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(mode)) << file;
  }
  EXPECT_EQ(pkg_test::ReadFile(Key()).size(), 32u);
  EXPECT_EQ(pkg_test::ReadFile(PublicKey()).size(), 800u);
  // The bytes are kept from before the second run, because an exit code of 1 alone would not show
  // that the old key survived.
  const std::string before = pkg_test::ReadFile(Key());
  const RunResult again = Ppu({"keygen", "--out-dir", s_keys->path().string()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
  EXPECT_EQ(pkg_test::ReadFile(Key()), before);
}

// Lets an independent program judge the suffix, so a mistake shared by the tool's writer and
// reader would still be noticed.
TEST_F(PpuToolTest, EveryPartIsAcceptedByDfuSuffix) {
  // The external program is optional on a build machine: without it the test is reported as
  // skipped, not failed.
  if (!ppu_test::HaveProgram("dfu-suffix")) GTEST_SKIP() << "dfu-suffix (dfu-util) is not installed";
  // The variants cover both header forms, the largest version numbers, a payload of a single byte,
  // a larger payload with another seed, explicit vendor, product and device values, and repeated
  // targets.
  const std::vector<std::vector<std::string>> variants = {
      {"--fw-version", "1.2.3"},
      {"--kind", "1", "--fw-version", "255.255.255", "--payload-size", "1"},
      {"--header", "older", "--fw-version", "3.12", "--payload-size", "1000"},
      {"--header", "older", "--place", "352", "--loader-version", "1.5", "--id-vendor", "0x2AB7",
       "--id-product", "0x0042"},
      {"--payload-size", "64K", "--seed", "9", "--bcd-device", "0x9999", "--target", "1", "--target", "2"},
  };
  for (size_t i = 0; i < variants.size(); ++i) {
    const std::string part = MakePart("part" + std::to_string(i), variants[i]);
    const RunResult check = ppu_test::RunProgram("dfu-suffix", {"-c", part}, m_dir.path().string());
    EXPECT_EQ(check.exitCode, 0) << check.All();
    EXPECT_NE(check.out.find("contains a DFU suffix"), std::string::npos) << check.out;
  }
}

TEST_F(PpuToolTest, MkpartWritesTheHeaderItWasAskedFor) {
  // The part is read back as raw bytes, so the header is checked through ReadPartHeader and the
  // suffix directly at its offsets from the end.
  const std::vector<uint8_t> part = pkg_test::Bytes(
      pkg_test::ReadFile(MakePart("p", {"--kind", "1", "--fw-version", "2.3.4", "--device-number", "99",
                                        "--target", "5", "--id-vendor", "0x2ab7"})));
  PartHeaderInfo h;
  // A return value of 0 means the header was read; the fields of h are only worth checking after
  // that, hence the ASSERT.
  ASSERT_EQ(ReadPartHeader(part.data(), part.size(), &h), 0u);
  EXPECT_EQ(h.kind, 1);
  // The text form pads each number to three digits, so 2.3.4 becomes 002.003.004.
  EXPECT_EQ(h.fwText, "002.003.004");
  EXPECT_EQ(h.deviceNumber, 99u);
  EXPECT_EQ(h.targetList[0], 5u);
  // The DFU suffix is the last 16 bytes of the file and little-endian, so its first field starts
  // at size - 16. Version 2.3.4 gives 0x0203: the 4 has no place in the field.
  EXPECT_EQ(ReadLe16(part.data() + part.size() - 16), 0x0203);  // bcdDevice from major.minor
  // The vendor number follows bcdDevice and idProduct, two bytes each, and so starts at 16 - 4 =
  // 12 bytes from the end.
  EXPECT_EQ(ReadLe16(part.data() + part.size() - 12), 0x2AB7);
}

TEST_F(PpuToolTest, MkpartRefusesWhatItCannotWrite) {
  // Exit code 2 stands for arguments that make no sense, such as 256 in a version number, a
  // three-part version for the older header or nine targets. Exit code 1 stands for a run that
  // fails on its surroundings, here a payload file that does not exist.
  const struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--kind", "3"}, 2},
      {{"--fw-version", "1.256.3"}, 2},
      {{"--header", "older", "--fw-version", "1.2.3"}, 2},
      {{"--target", "1", "--target", "2", "--target", "3", "--target", "4", "--target", "5", "--target", "6",
        "--target", "7", "--target", "8", "--target", "9"},
       2},
      {{"--descriptor", "a(b"}, 2},
      {{"--payload-size", "-1"}, 2},
      {{"--colour", "red"}, 2},
      {{"--payload", "/nonexistent/file"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"mkpart", "--out", m_dir / "x"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = Ppu(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << ": " << r.err;
    // A refusal without a message would leave the user with nothing but a number, so each case
    // must also write something to stderr.
    EXPECT_FALSE(r.err.empty());
  }
  pkg_test::WriteFile(m_dir / "exists", "keep");
  // These options describe a part that mkpart makes without complaint elsewhere in this suite, so
  // the existing file is the only reason left for the refusal.
  const RunResult exists = Ppu({"mkpart", "--out", m_dir / "exists", "--fw-version", "4.7.1",
                                "--device-number", "12345", "--descriptor", "Cross cert list V1.2.3 pu"});
  EXPECT_EQ(exists.exitCode, 1);
  EXPECT_NE(exists.err.find("exists"), std::string::npos) << exists.err;
  EXPECT_EQ(pkg_test::ReadFile(m_dir / "exists"), "keep");
}

// A part the wizard's checks refuse on every terminal is made only on purpose, and the
// refusal says which option to change.
TEST_F(PpuToolTest, MkpartRefusesAPartNoTerminalWouldAccept) {
  // Added to each case except the one about the missing list, so that every refused case has
  // exactly one problem and the message can be tied to it.
  const std::vector<std::string> cross{"--descriptor", "Cross cert list V1.2.3 pu"};
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* problem;  // none: made without a word
  } cases[] = {
      {"fit", {"--fw-version", "4.7.1", "--device-number", "12345"}, nullptr},
      {"no device number", {"--fw-version", "4.7.1"}, "device number 0"},
      {"no firmware version", {"--device-number", "12345"}, "names no firmware version"},
      {"descriptor without cross",
       {"--fw-version", "4.7.1", "--device-number", "1", "--descriptor", "FW"},
       "names no cross-certificate list"},
      {"older header", {"--header", "older", "--fw-version", "3.12"}, "older header"},
  };
  for (const auto& c : cases) {
    const std::string out = m_dir / "part.bin";
    // All cases share one output path. A part left by the forced run of the case before would
    // trigger the refusal of existing files and spoil the check that nothing was written.
    std::filesystem::remove(out);
    std::vector<std::string> args{"mkpart", "--out", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses, not texts.
    if (std::string(c.what) != "descriptor without cross")
      args.insert(args.end(), cross.begin(), cross.end());
    const RunResult made = Ppu(args);
    // A part that fits must be made silently: any output on stderr counts as a failure, which
    // keeps the warnings meaningful.
    if (c.problem == nullptr) {
      EXPECT_EQ(made.exitCode, 0) << c.what << ": " << made.err;
      EXPECT_EQ(made.err, "") << c.what;
      continue;
    }
    EXPECT_EQ(made.exitCode, 1) << c.what;
    EXPECT_NE(made.err.find(c.problem), std::string::npos) << c.what << ": " << made.err;
    EXPECT_NE(made.err.find("--force"), std::string::npos) << made.err;
    // The refusal has to come before the output file is created, otherwise a script that ignores
    // the exit code would pick up the part.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    // The same arguments with --force must succeed, yet still name the problem, so forcing does
    // not hide it.
    args.push_back("--force");
    const RunResult forced = Ppu(args);
    EXPECT_EQ(forced.exitCode, 0) << c.what << ": " << forced.err;
    EXPECT_NE(forced.err.find(c.problem), std::string::npos) << c.what;
  }
}

TEST_F(PpuToolTest, PackedPackageInspectsWithItsInstallationOrder) {
  const std::string package = StandardPackage();
  const RunResult r = Inspect(package);
  // Exit code 0 means the package could be read and verified. Whether a terminal would take it is
  // a separate answer, given by the accepted field.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json report = nlohmann::json::parse(r.out);
  // Read and verified, but refused by every terminal: its terminal type 0x0710 names no model.
  EXPECT_FALSE(report["accepted"].get<bool>());
  // The catalog keeps the terminal type as the text that was typed, not as the number it stands
  // for.
  EXPECT_EQ(report["catalog"]["terminalType"], "0x0710");
  EXPECT_EQ(report["catalog"]["firmwareSupportedVersions"], nlohmann::json::array({"1.2.2", "1.2.3"}));
  const nlohmann::json& list = report["installationList"];
  // The indexes below need all three entries, so a wrong count ends the test here.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "PRE.BIN");
  EXPECT_EQ(list[1]["name"], "BL.BIN");
  EXPECT_EQ(list[2]["name"], "FW.BIN");
  // The place comes back as given to mkpart, while the loader version 1.5 is shown with a
  // two-digit minor number as 1.05.
  EXPECT_EQ(list[1]["header"]["versionsAt"], 352);
  EXPECT_EQ(list[1]["header"]["loaderVersion"], "1.05");
  EXPECT_EQ(list[2]["header"]["firmwareVersion"], "1.2.3");
  // The device number was typed as 0x10 and is reported in decimal, 16.
  EXPECT_EQ(list[2]["header"]["deviceNumber"], 16);
  EXPECT_EQ(list[2]["header"]["infoText"], "Cross Zertifikate Version: 1.2.3 puPU");
  // Firmware version 1.2.3 gives 0x0102, major and minor only, when no --bcd-device option is
  // passed.
  EXPECT_EQ(list[2]["dfuSuffix"]["bcdDevice"], "0x0102");
  EXPECT_TRUE(list[2]["dfuSuffix"]["crcMatches"].get<bool>());

  // The same package in the text form, where the numbers at the start of the lines give the
  // installation order.
  const RunResult text = Inspect(package, false);
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("Signature: verified"), std::string::npos);
  EXPECT_NE(text.out.find("  3. FW.BIN (Firmware"), std::string::npos) << text.out;
}

// The examples of the documentation once built packages the wizard refuses: a terminal
// type written in hexadecimal, parts without a cross-certificate list. ppu pack names each
// problem and packs only with --force; ppu inspect tells which terminals take the package.
TEST_F(PpuToolTest, InspectFindsADfuSuffixCrcThatDoesNotMatch) {
  // Parts larger than a piece of the load's read, so the CRC is carried across pieces.
  const std::vector<uint8_t> part = pkg_test::SmallPart(0x010203, (1 << 20) + 5000);
  // Offsets in the suffix are counted back from the end. The CRC fills the last 4 bytes, n - 4 to
  // n - 1, and bcdDFU starts 6 bytes into the 16-byte suffix, which is n - 10.
  const size_t n = part.size();
  const struct {
    const char* what;
    std::optional<size_t> changed;  // the byte changed after the CRC was taken
    bool matches;
  } cases[] = {
      {"intact", std::nullopt, true},
      {"payload in the first piece", 2000, false},
      {"payload in the second piece", (1 << 20) + 100, false},
      {"bcdDFU, the last field before the signature", n - 10, false},
      {"first byte of the CRC", n - 4, false},
      {"last byte of the CRC", n - 1, false},
  };
  for (const auto& c : cases) {
    // Each case starts from the intact part, so exactly one byte differs; the copy keeps changes
    // from adding up.
    std::vector<uint8_t> changed = part;
    // XOR with a nonzero mask changes the byte whatever its value was, which assigning a fixed
    // value would not guarantee.
    if (c.changed) changed[*c.changed] ^= 0x10;
    // The part is damaged before the package is written, so the package's own signature covers the
    // damaged bytes and still verifies. Only the CRC inside the part can reveal the change.
    const std::string package = WriteRaw(
        "crc.ppu", pkg_test::Members(pkg_test::CatalogFor({{"FW.BIN", "Firmware"}}), {{"FW.BIN", changed}}));
    const RunResult r = Inspect(package);
    // A mismatch is reported as a finding and does not make the inspection fail, so the exit code
    // is 0 in every case.
    ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["installationList"][0]["dfuSuffix"]["crcMatches"].get<bool>(), c.matches) << c.what;
  }
}

TEST_F(PpuToolTest, PackWarnsOfWhatTheWizardRefusesAndInspectNamesTheTerminals) {
  // Three parts that differ in one respect each: the first fits, the second has a descriptor
  // without a cross-certificate list, the third has no device number.
  const std::string cross = MakePart("crosscert.bin", {"--fw-version", "4.7.1", "--device-number", "12345",
                                                       "--descriptor", "Cross cert list V1.2.3 pu"});
  const std::string plain = MakePart(
      "plain.bin", {"--fw-version", "4.7.1", "--device-number", "12345", "--descriptor", "Firmware V4.7.1"});
  const std::string numberless =
      MakePart("numberless.bin", {"--fw-version", "4.7.1", "--descriptor", "Cross cert list V1.2.3 pu"});
  // The terminal type is read with C's number prefixes: 0x0710 is 7 * 256 + 16 = 1808 and 0710 is
  // octal, 7 * 64 + 8 = 456, while 710 is itself. The installsOn text joins the catalog's
  // supported firmware with the part's device number.
  const struct {
    const char* what;
    std::string type, part;
    const char* warning;  // none: packed without one
    const char* installsOn;
  } cases[] = {
      {"decimal type, cross list", "710", cross, nullptr,
       "Installs on: VESK 710 terminals with firmware 4.7.0 and device number 12345\n"},
      {"hexadecimal type", "0x0710", cross, "reads as 1808, which is no terminal model",
       "Installs on: no terminal\n"},
      {"octal type", "0710", cross, "reads as 456", "Installs on: no terminal\n"},
      {"device number 0", "710", numberless, "names device number 0", "Installs on: no terminal\n"},
      {"no cross list", "720", plain, "names no cross-certificate list", "Installs on: no terminal\n"},
  };
  for (const auto& c : cases) {
    const std::string out = m_dir / "p.ppu";
    std::vector<std::string> args{"pack",      "--out",           out,          "--key",
                                  Key(),       "--private-key",   PrivateKey(), "--public-key",
                                  PublicKey(), "--terminal-type", c.type,       "--firmware-supported",
                                  "4.7.0",     "--firmware",      c.part};
    // The path is reused by every case, so the package of the case before must go first; the check
    // that a refused run wrote nothing depends on it.
    std::filesystem::remove(out);
    // For the case without a warning this run is the successful one; in all others it must be
    // refused.
    const RunResult refused = Ppu(args);
    if (c.warning == nullptr) {
      EXPECT_EQ(refused.exitCode, 0) << c.what << ": " << refused.err;
      EXPECT_EQ(refused.err, "") << c.what;
      EXPECT_NE(refused.out.find(": 1 part and the catalog"), std::string::npos) << refused.out;
    } else {
      EXPECT_EQ(refused.exitCode, 1) << c.what;
      EXPECT_NE(refused.err.find(c.warning), std::string::npos) << c.what << ": " << refused.err;
      EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
      EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
      args.push_back("--force");
      const RunResult forced = Ppu(args);
      EXPECT_EQ(forced.exitCode, 0) << c.what << ": " << forced.err;
      EXPECT_NE(forced.err.find(c.warning), std::string::npos) << c.what;
    }
    // By now a package exists in every case, packed either directly or with --force, so inspection
    // can be checked for both kinds.
    const RunResult text = Inspect(out, false);
    EXPECT_EQ(text.exitCode, 0) << c.what;
    // The positive text includes its line end, while the negative one stops after the word so that
    // whatever follows it does not matter.
    const std::string accepted = c.warning == nullptr ? "Accepted: yes\n" : "Accepted: no";
    EXPECT_NE(text.out.find(accepted), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(c.installsOn), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("(1 part, in installation order)"), std::string::npos) << text.out;
    // Inspection has to give the same reason as packing did, so a user who receives a forced
    // package learns what is wrong with it.
    if (c.warning != nullptr) {
      EXPECT_NE(text.out.find(c.warning), std::string::npos) << text.out;
    }
    // The JSON report must agree with the text: one entry under terminals when the package is
    // accepted, none otherwise.
    const nlohmann::json report = nlohmann::json::parse(Inspect(out).out);
    EXPECT_EQ(report["installsOn"]["terminals"].size(), c.warning == nullptr ? 1u : 0u) << c.what;
    EXPECT_EQ(report["accepted"], c.warning == nullptr) << c.what;
  }
  // The last case leaves its package at this path, with terminal type 720, so the report must
  // explain why a 710 terminal does not take it.
  const RunResult other = Inspect(m_dir / "p.ppu", false);
  EXPECT_NE(other.out.find("Not on: VESK 710: the catalog's \"Terminal type\" is \"720\""), std::string::npos)
      << other.out;
  const RunResult version = Ppu({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // A search limited to position 0 tests for a prefix, which leaves the version number itself
  // open.
  EXPECT_EQ(version.out.rfind("ppu ", 0), 0u) << version.out;
}

TEST_F(PpuToolTest, PackWithAReadyCatalogFollowsItsFileList) {
  const std::string fw = MakePart("FW.BIN", {"--fw-version", "1.2.3"});
  const std::string bl = MakePart("BL.BIN", {"--header", "older", "--loader-version", "1.5"});
  pkg_test::WriteFile(m_dir / "catalog.json",
                      pkg_test::CatalogFor({{"FW.BIN", "Firmware"}, {"BL.BIN", "Bootloader"}}));
  // The base holds no parts, so each step below can add its own to a copy. The --force is needed
  // because these parts have no cross-certificate list or device number.
  const std::vector<std::string> base{
      "pack",       "--out",     m_dir / "c.ppu",        "--key",  Key(), "--private-key",
      PrivateKey(), "--catalog", m_dir / "catalog.json", "--force"};
  std::vector<std::string> args = base;
  args.push_back(fw);
  const RunResult missing = Ppu(args);
  // The catalog names two files and only FW.BIN was given. That counts as a usage error, exit code
  // 2, and the message names the file that is lacking.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("BL.BIN"), std::string::npos) << missing.err;
  args.push_back(bl);
  ASSERT_EQ(Ppu(args).exitCode, 0);
  const nlohmann::json report = nlohmann::json::parse(Inspect(m_dir / "c.ppu").out);
  // Both the catalog and the command line put FW.BIN first, yet the bootloader comes first in the
  // installation order, so the order follows the type of the part.
  EXPECT_EQ(report["installationList"][0]["name"], "BL.BIN");
  EXPECT_EQ(report["installationList"][1]["name"], "FW.BIN");
  args.push_back(MakePart("EXTRA.BIN", {}));
  args.push_back("--force");
  EXPECT_EQ(Ppu(args).exitCode, 2);  // a part the catalog does not name
  // A catalog that is not JSON is named with the parser's message and its place.
  pkg_test::WriteFile(m_dir / "catalog.json",
                      "{\"File list\": [\n  {\"File name\": \"FW.BIN\" \"Type\": 1}\n]}");
  // Column 26 is the quote that opens \"Type\" in the second line: two spaces, the brace, the
  // name, colon and space take 16 columns, the value 8 and one more space makes 25.
  const RunResult notJson = Ppu(base);
  EXPECT_NE(notJson.exitCode, 0);
  EXPECT_NE(notJson.err.find("the catalog is not valid JSON: line 2, column 26: Expected , before \""),
            std::string::npos)
      << notJson.err;
}

// Catalog texts need not be UTF-8 nor free of control characters: the tool shows them
// escaped (text) or replaced (JSON) and does not end on them.
TEST_F(PpuToolTest, CatalogTextsThatAreNoCleanUtf8AreShownSafely) {
  const std::string catalog = R"({"Overview": {"Company": "Acme \u001b[2J", "Subject": "caf)"
                              "\xff"
                              R"("}, "File list": [)"
                              R"({"File name": "FW", "Type": "Firmware"}]})";
  const std::string package =
      WriteRaw("odd.ppu", pkg_test::Members(catalog, {{"FW", pkg_test::SmallPart()}}));
  const RunResult json = Inspect(package);
  ASSERT_EQ(json.exitCode, 0) << json.All();
  const nlohmann::json report = nlohmann::json::parse(json.out);
  EXPECT_EQ(report["catalog"]["subject"], "caf\xEF\xBF\xBD");  // U+FFFD
  const RunResult text = Inspect(package, false);
  ASSERT_EQ(text.exitCode, 0) << text.All();
  // An ESC that reached the output would let the package clear the user's screen with the sequence
  // that follows it.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  EXPECT_NE(text.out.find("Company: Acme \\x1B[2J"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Subject: caf\\xFF"), std::string::npos) << text.out;
}

TEST_F(PpuToolTest, RejectedPackagesGetTheirReasonAndExitCodeOne) {
  const std::string package = StandardPackage();
  const std::string original = pkg_test::ReadFile(package);
  // The untouched bytes are needed again below for the renamed and the shortened package, so the
  // flip is made in a copy.
  std::string changed = original;
  changed[700] ^= 0x01;
  pkg_test::WriteFile(m_dir / "changed.ppu", changed);
  // Byte for byte the original under another file name: the package is tied to the name it was
  // packed under, and inspection notices the difference.
  pkg_test::WriteFile(m_dir / "renamed.ppu", original);
  pkg_test::WriteFile(m_dir / "short.ppu", original.substr(0, 300));
  // The catalog lists a bootloader but no firmware, which is enough to refuse it before the two
  // bytes of the member matter.
  const std::string noFirmware =
      WriteRaw("nofw.ppu", pkg_test::Members(pkg_test::CatalogFor({{"A", "Bootloader"}}), {{"A", {1, 2}}}));
  // The catalog promises A and B while the package carries only A.
  const std::string missingMember = WriteRaw(
      "missing.ppu",
      pkg_test::Members(pkg_test::CatalogFor({{"A", "Firmware"}, {"B", "Firmware"}}), {{"A", {1, 2}}}));
  const struct {
    std::string path, reason;
  } cases[] = {
      {m_dir / "changed.ppu", "bad signature"}, {m_dir / "renamed.ppu", "renamed"},
      {m_dir / "short.ppu", "too short"},       {noFirmware, "bad catalog"},
      {missingMember, "member is missing"},     {m_dir / "absent.ppu", "cannot be opened"},
  };
  for (const auto& c : cases) {
    const RunResult r = Inspect(c.path);
    EXPECT_EQ(r.exitCode, 1) << c.path;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // Even a file that cannot be opened yields a complete JSON report, so a script can parse
    // stdout without looking at the exit code first.
    EXPECT_FALSE(nlohmann::json::parse(r.out)["accepted"].get<bool>());
  }
}

TEST_F(PpuToolTest, KeysAreCheckedAndNeverPrinted) {
  const std::string package = StandardPackage();
  const std::string key = pkg_test::ReadFile(Key());
  // The key is searched for in both forms, as raw bytes and as hexadecimal digits.
  std::string hex;
  // The unsigned type matters: a signed char of 0x80 or more would be widened with its sign and
  // print as ffffff80 instead of 80.
  for (unsigned char c : key) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  const std::string looseKey = m_dir / "loose.key";
  pkg_test::WriteFile(looseKey, key);
  // The mode is set explicitly, because the one a new file gets depends on the umask of whoever
  // runs the tests.
  chmod(looseKey.c_str(), 0644);
  const RunResult loose = Ppu({"inspect", "--key", looseKey, "--public-key", PublicKey(), package});
  EXPECT_EQ(loose.exitCode, 1);
  EXPECT_NE(loose.err.find("chmod 600"), std::string::npos) << loose.err;
  const RunResult noKey = Ppu({"inspect", package});
  EXPECT_EQ(noKey.exitCode, 2);
  // Covers a refused key, a missing key and both forms of a successful report, since error
  // messages can leak a key as well as normal output.
  for (const RunResult& r : {loose, noKey, Inspect(package), Inspect(package, false)}) {
    EXPECT_EQ(r.All().find(key), std::string::npos);
    EXPECT_EQ(r.All().find(hex), std::string::npos);
  }
}

TEST_F(PpuToolTest, UnpackWritesThePartsAndNothingOutsideItsFolder) {
  const std::string package = StandardPackage();
  const std::string out = m_dir / "parts";
  std::vector<std::string> args{"unpack"};
  for (const std::string& a : KeyArgs()) args.push_back(a);
  // The package and the folder are the last two arguments, which lets the steps below exchange
  // them in place.
  args.push_back(package);
  args.push_back(out);
  ASSERT_EQ(Ppu(args).exitCode, 0);
  for (const char* name : {"PRE.BIN", "BL.BIN", "FW.BIN", "catalog.json"}) {
    // The catalog was made by pack and has no source file in m_dir to compare with, so only its
    // mode and its contents further down are checked.
    if (std::string(name) != "catalog.json") {
      EXPECT_EQ(pkg_test::ReadFile(out + "/" + name), pkg_test::ReadFile(m_dir / name)) << name;
    }
    struct stat st {};
    ASSERT_EQ(stat((out + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name << ": decrypted parts are for their owner only";
  }
  EXPECT_NE(pkg_test::ReadFile(out + "/catalog.json").find("\"File list\""), std::string::npos);
  const RunResult again = Ppu(args);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos);

  // A symbolic link planted in the folder is not followed.
  const std::string other = m_dir / "other";
  std::filesystem::create_directory(other);
  pkg_test::WriteFile(m_dir / "victim", "keep");
  // The link bears the name of a part and points to a file outside the folder, so writing through
  // it would overwrite the victim.
  std::filesystem::create_symlink(m_dir / "victim", other + "/FW.BIN");
  args.back() = other;
  EXPECT_EQ(Ppu(args).exitCode, 1);
  EXPECT_EQ(pkg_test::ReadFile(m_dir / "victim"), "keep");

  // A name that climbs out of the folder, one that needs a subfolder, and one that is itself the
  // parent folder.
  for (const char* evil : {"../evil", "sub/evil", ".."}) {
    const std::string raw = WriteRaw(
        "evil.ppu", pkg_test::Members(pkg_test::CatalogFor({{evil, "Firmware"}}), {{evil, {1, 2, 3}}}));
    args[args.size() - 2] = raw;
    args.back() = m_dir / "safe";
    const RunResult r = Ppu(args);
    EXPECT_EQ(r.exitCode, 1) << evil;
    EXPECT_NE(r.err.find("refused part name"), std::string::npos) << r.err;
    // This is where ../evil would land when resolved from the folder safe.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "evil")) << evil;
    // The name is refused before the target folder is created, so not even an empty one remains.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "safe")) << evil;
  }
}

TEST_F(PpuToolTest, UnpackIsAllOrNothing) {
  const std::string package = StandardPackage();
  const auto unpack = [&](const std::string& pkg, const std::string& dir) {
    std::vector<std::string> args{"unpack"};
    for (const std::string& a : KeyArgs()) args.push_back(a);
    args.push_back(pkg);
    args.push_back(dir);
    return Ppu(args);
  };
  // Lists one level only, which is enough to see a stray part, folder or staging folder beside the
  // expected names.
  const auto names = [](const std::string& dir) {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(dir)) found.insert(e.path().filename().string());
    return found;
  };
  // One name taken in an existing folder: nothing of the package lands there.
  const std::string taken = m_dir / "taken";
  std::filesystem::create_directory(taken);
  // Only the second of the three parts collides. A tool that wrote file by file would have left
  // PRE.BIN behind before noticing.
  pkg_test::WriteFile(taken + "/BL.BIN", "mine");
  RunResult r = unpack(package, taken);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("BL.BIN: exists already"), std::string::npos) << r.err;
  EXPECT_EQ(names(taken), std::set<std::string>{"BL.BIN"});
  EXPECT_EQ(pkg_test::ReadFile(taken + "/BL.BIN"), "mine");
  // A new folder comes whole, owner-only, or not at all.
  r = unpack(package, m_dir / "fresh");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(names(m_dir / "fresh"), (std::set<std::string>{"BL.BIN", "FW.BIN", "PRE.BIN", "catalog.json"}));
  // Masked to the permission bits, the new folder must be exactly 0700.
  EXPECT_EQ(std::filesystem::status(m_dir / "fresh").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // Taken after the folder fresh was made, so everything up to here counts as known and only later
  // leftovers show.
  const std::set<std::string> before = names(m_dir.path());
  // The parent folder does not exist, and unpack reports that instead of creating it.
  r = unpack(package, m_dir / "missing/parts");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("missing/parts: No such file"), std::string::npos) << r.err;
  // Two files of one package under one name (the catalog's included): refused before writing.
  const std::string twice =
      WriteRaw("twice.ppu", pkg_test::Members(pkg_test::CatalogFor({{"X", "Firmware"}, {"X", "Firmware"}}),
                                              {{"X", {1}}, {"X", {2}}}));
  // Here the clash is between a part and the catalog.json that unpack writes itself.
  const std::string catalogNamed = WriteRaw(
      "catalognamed.ppu",
      pkg_test::Members(pkg_test::CatalogFor({{"catalog.json", "Firmware"}}), {{"catalog.json", {1}}}));
  for (const std::string& raw : {twice, catalogNamed}) {
    r = unpack(raw, m_dir / "clash");
    EXPECT_EQ(r.exitCode, 1) << raw;
    EXPECT_NE(r.err.find("two files of the package would be named"), std::string::npos) << r.err;
  }
  // The two raw packages were written after the listing was taken and are added by hand. Any other
  // new name, such as clash, fails the comparison.
  std::set<std::string> expected = before;
  expected.insert({"twice.ppu", "catalognamed.ppu"});
  EXPECT_EQ(names(m_dir.path()), expected) << "no folder, no staging folder left";
}

// A disk that fills up while the parts are written (here: a file size limit, which fails the
// writes as a full disk does): nothing is left, neither in an existing folder nor beside a new one.
TEST_F(PpuToolTest, UnpackOnAFullDiskLeavesNothing) {
  const std::string package = StandardPackage();
  const std::string existing = m_dir / "existing";
  std::filesystem::create_directory(existing);
  // The lambda is called on the spot so that the set can be const. It runs after the folder
  // existing was created, which therefore belongs to the expected state.
  const std::set<std::string> before = [&] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) found.insert(e.path().filename());
    return found;
  }();
  for (const std::string& dir : {existing, m_dir / "fresh"}) {
    // The limit belongs to a process and, once the hard value is lowered, cannot be raised again
    // without privileges. Setting it in a child keeps the test program itself unrestricted.
    const pid_t pid = fork();
    if (pid == 0) {
      // The default action of this signal ends the process before the tool could clean up. An
      // ignored signal stays ignored across execv, so the tool sees a failed write.
      signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
      // Soft and hard limit are both 16 bytes, less than any of the parts, and execv keeps them.
      const struct rlimit limit { 16, 16 };
      setrlimit(RLIMIT_FSIZE, &limit);
      const int devnull = open("/dev/null", O_WRONLY);
      // The expected error message is discarded to keep the test output readable; this case checks
      // the exit code and the folders.
      dup2(devnull, 2);
      std::vector<std::string> args{"unpack"};
      for (const std::string& a : KeyArgs()) args.push_back(a);
      args.push_back(package);
      args.push_back(dir);
      std::vector<char*> argv{const_cast<char*>(ZOZI_PPU_PATH)};
      // The pointers refer into args, which must not change from here until execv. The list has to
      // end with a null pointer.
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(ZOZI_PPU_PATH, argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
      // from the test program, and 127 cannot be mistaken for the expected 1.
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The tool must have ended by itself; death by a signal would mean it had no chance to clean
    // up.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << dir;
  }
  EXPECT_TRUE(std::filesystem::is_empty(existing)) << "no staging folder inside the folder";
  std::set<std::string> after;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) after.insert(e.path().filename());
  EXPECT_EQ(after, before) << "no new folder, no staging folder beside it";
}

TEST_F(PpuToolTest, UnpackPrintsControlCharactersOfNamesEscaped) {
  // The catalog names the file with a JSON escape; the member carries the bytes themselves.
  const std::string raw = WriteRaw(
      "control.ppu",
      pkg_test::Members(pkg_test::CatalogFor({{"a\\u001b[2J\\u0007b\\\\c", "Firmware"}}), {{"a\x1b[2J\x07"
                                                                                            "b\\c",
                                                                                            {1, 2, 3}}}));
  std::vector<std::string> args{"unpack"};
  for (const std::string& a : KeyArgs()) args.push_back(a);
  args.push_back(raw);
  args.push_back(m_dir / "parts");
  const RunResult r = Ppu(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole output is compared: one line for the part and none for the catalog. The backslash of
  // the name is escaped too, as \x5C, so a real one cannot be confused with the start of an
  // escape.
  EXPECT_EQ(r.out, m_dir / "parts/a\\x1B[2J\\x07b\\x5Cc\n");
  // On disk the name keeps its original bytes; only the display is escaped. The literal is split
  // after \x07 because the b that follows is a hexadecimal digit and would become part of the
  // escape.
  EXPECT_EQ(pkg_test::ReadFile(m_dir / "parts/a\x1b[2J\x07"
                                       "b\\c"),
            std::string("\1\2\3"));
}

TEST_F(PpuToolTest, PackageHeadersAreReadableByTar) {
  if (!ppu_test::HaveProgram("tar")) GTEST_SKIP() << "tar is not installed";
  const RunResult r = ppu_test::RunProgram("tar", {"-tf", StandardPackage()}, m_dir.path().string());
  // The package is an ordinary tar archive to the outside: the catalog comes first, then the parts
  // in installation order, each name with .enc appended.
  EXPECT_EQ(r.out, "catalog.json.enc\nPRE.BIN.enc\nBL.BIN.enc\nFW.BIN.enc\n") << r.err;
}

TEST_F(PpuToolTest, EveryCommandExplainsItself) {
  for (const char* command : {"keygen", "mkpart", "pack", "inspect", "unpack"}) {
    const RunResult r = Ppu({command, "--help"});
    EXPECT_EQ(r.exitCode, 0) << command;
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"}) {
      EXPECT_NE(r.out.find(section), std::string::npos) << command << " lacks " << section;
    }
    EXPECT_NE(r.out.find(std::string("ppu ") + command), std::string::npos);
    // Both ways to ask for help must print the same text, so they cannot drift apart.
    EXPECT_EQ(Ppu({"help", command}).out, r.out);
  }
  // Running without a command is a usage error, whereas asking for help is a success.
  EXPECT_EQ(Ppu({}).exitCode, 2);
  EXPECT_EQ(Ppu({"--help"}).exitCode, 0);
  const RunResult unknown = Ppu({"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
}

}  // namespace

namespace {

// The completion, run in bash with bash-completion's two helpers stubbed: each command offers
// its own options from the table, a value is a file.
TEST_F(PpuToolTest, TheCompletionOffersEachCommandsOwnOptions) {
  const RunResult script = Ppu({"--bash-completion"});
  ASSERT_EQ(script.exitCode, 0) << script.err;
  // The pair inspect --j and unpack --j shows that options are offered per command: only the first
  // has --json. A word after --key is a value, answered by the stubbed file helper with FILE.
  const struct {
    const char* words;  // the last one is being completed
    const char* offered;
  } cases[] = {
      {"mk", "mkpart"},
      {"-", "--help --version -V"},
      {"mkpart --fo", "--force"},
      {"pack --no", "--no-ppu-header"},
      {"keygen --", "--out-dir --force --help"},
      {"inspect --key ", "FILE"},
      {"inspect --j", "--json"},
      {"unpack --j", ""},
  };
  // The stubs set the variables that the real helper would fill from the command line, so the
  // script runs in a bash without bash-completion installed.
  const std::string stubs =
      "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; cur=${COMP_WORDS[COMP_CWORD]};"
      " prev=${COMP_WORDS[COMP_CWORD-1]}; was_split=0; }\n"
      "_filedir() { COMPREPLY=(FILE); }\n";
  for (const auto& c : cases) {
    const std::string line = std::string("ppu ") + c.words;
    // Bash's read drops trailing blanks, so a line that ends in a space gets an empty last word
    // added; for \"inspect --key \" that makes the value the word being completed. COMP_CWORD is
    // then the index of the last word.
    const std::string program = stubs + script.out + "read -ra COMP_WORDS <<< '" + line + "'\n" +
                                (line.back() == ' ' ? "COMP_WORDS+=('')\n" : "") +
                                "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_ppu\necho \"${COMPREPLY[*]}\"\n";
    const RunResult r = ppu_test::RunProgram("bash", {"-c", program}, m_dir.path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The offers are joined with spaces in the order the script produced them, so a changed order
    // fails as well as a missing option.
    EXPECT_EQ(r.out, std::string(c.offered) + "\n") << line;
  }
}

}  // namespace
