#pragma once
// A simulated VESK 710 M with loader 1.3.0 that can upload, and the description of the demo's three-part
// package (pretreatment, bootloader, firmware with cross-certificate descriptors) for BuildScenarioPackage:
// fits a VESK 710 terminal with firmware 4.7.0 and device number 12345.
#include <nlohmann/json.hpp>
#include <string>

namespace test_packages {

// The terminal `id` with a PIN prompt of `pinMs`; `extra` replaces or adds keys.
inline nlohmann::json Terminal710(const std::string& id, int pinMs, const nlohmann::json& extra) {
  nlohmann::json t = {{"id", id},
                      {"description", "VESK 710 M online KVRAX RTM V 4.7.0 V.1.3.0"},
                      {"fw", "4.7.0"},
                      {"loader", "1.3.0"},
                      {"deviceNumber", 12345},
                      {"infoTail", " VESK 710 M online"},
                      {"dfuAttributes", 15},
                      {"firmwareSize", 4096},
                      {"pin", nlohmann::json::array({{{"status", 0}, {"ms", pinMs}}})}};
  t.update(extra);
  return t;
}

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
