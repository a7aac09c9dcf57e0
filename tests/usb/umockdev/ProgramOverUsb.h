#pragma once
// zozi-upgrade itself against the emulated bus of the test process: a terminal that states
// its versions, a package that fits it, and the settings that point the program at the
// usb backend.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "UmockdevDfuBus.h"
#include "scenario/ScenarioPackages.h"

// A terminal that states its versions (three-part) and its device number.
inline DfuDeviceConfig DescribedTerminal() {
  DfuDeviceConfig c;
  c.serial = "0071000123";
  c.product = "VESK 710 M online RTM V 4.7.0 V.1.2.0";
  c.dfuProduct = "VESK 710 M online DFU V 1.2.0 V.4.7.0";
  c.attributes = dfu::kAttrCanDnload | dfu::kAttrManifestationTolerant | dfu::kAttrWillDetach;
  c.firmware3 = "4.7.0";
  c.loader3 = "1.2.0";
  c.deviceInfo = std::string("FVESK710MKVRAX000") + '\xD7' + std::string(50, '0') + "12345";
  c.productAfterManifest = "VESK 710 M online RTM V 4.7.1 V.1.2.0";
  c.firmware3AfterManifest = "4.7.1";
  return c;
}

inline const char* const kDescribedTerminalPackage = R"({
  "firmwareVersions": ["4.7.0"], "bootloaderVersions": ["1.2.0"],
  "parts": [{"name": "cross.bin", "type": "Firmware", "firmware": "4.7.1", "loader": "1.2.0",
             "deviceNumber": 12345, "descriptor": "Cross cert list V1.2.3 pu", "payloadSize": 40000,
             "suffix": {"idVendor": "0x2ab7", "idProduct": "0x0710"}}]
})";

// The package with a second part before the firmware: a stop after part 1 leaves one to
// come. It lists no loader, so that the terminal's loader is to be renewed and every part
// installed.
inline nlohmann::json DescribedTerminalTwoPartPackage() {
  nlohmann::json package = nlohmann::json::parse(kDescribedTerminalPackage);
  package.erase("bootloaderVersions");
  nlohmann::json first = package["parts"][0];
  first["name"] = "pretreatment.bin";
  first["type"] = "Pretreatment";
  package["parts"] = {first, package["parts"][0]};
  return package;
}

// `package` (parts as in kDescribedTerminalPackage) signed into `dir` as `name`; its path.
inline std::string WritePackageFile(const std::string& dir, const nlohmann::json& package,
                                    const std::string& name) {
  std::string error, bytes;
  EXPECT_TRUE(UseScenarioKeys(&error)) << error;
  EXPECT_TRUE(BuildScenarioPackage(package, name, &bytes, &error)) << error;
  WriteFile(dir + "/" + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return dir + "/" + name;
}

// The two-part package in `dir` as one run installs it whole: the firmware the terminal runs
// after part 1 is among the supported ones. Its path.
inline std::string WriteTwoPartPackage(const std::string& dir) {
  nlohmann::json twoParts = DescribedTerminalTwoPartPackage();
  twoParts["firmwareVersions"].push_back("4.7.1");
  return WritePackageFile(dir, twoParts, "two-parts.ppu");
}

// The package for DescribedTerminal in `dir`; its path.
inline std::string WriteDescribedTerminalPackage(const std::string& dir) {
  return WritePackageFile(dir, nlohmann::json::parse(kDescribedTerminalPackage), "cross-update.ppu");
}

// Settings in `dir` for the program on the usb backend with the scenario keys; their path.
inline std::string WriteUsbSettings(const std::string& dir) {
  std::string keyFile, publicKeyFile, error;
  EXPECT_TRUE(WriteScenarioKeyFiles(dir, &keyFile, &publicKeyFile, &error)) << error;
  const std::string settings = dir + "/zozi-upgrade.conf";
  const std::string text = "DeviceBackend=usb\nMakerUsbVendorId=vid_2ab7\nPackageKeyFile=" + keyFile +
                           "\nPackagePublicKeyFile=" + publicKeyFile + "\n";
  WriteFile(settings, std::vector<uint8_t>(text.begin(), text.end()));
  return settings;
}
