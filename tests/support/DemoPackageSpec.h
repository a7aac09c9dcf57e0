#pragma once
// The description of the demo's three-part package (pretreatment, bootloader, firmware with
// cross-certificate descriptors) for BuildScenarioPackage: fits a VESK 710 terminal with
// firmware 4.7.0 and device number 12345.
#include <nlohmann/json.hpp>
#include <string>

namespace test_packages {

inline nlohmann::json Part(const std::string& name, const std::string& type) {
  return {{"name", name},
          {"type", type},
          {"firmware", "4.7.1"},
          {"loader", "1.3.0"},
          {"deviceNumber", 12345},
          {"descriptor", "Cross cert list V1.2.3 pu"},
          {"suffix", {{"idVendor", "0x2ab7"}}}};
}

inline nlohmann::json ThreeParts() {
  return {{"firmwareVersions", {"4.7.0"}},
          {"parts",
           {Part("pretreatment.bin", "Pretreatment"), Part("bootloader.bin", "Bootloader"),
            Part("crosscert.bin", "Firmware")}}};
}

}  // namespace test_packages
