/*
 * Make builds a simulator from JSON and a clock; List asks a library twice, first for the buffer
 * sizes and then for the data, which Texts splits into strings.
 */
#pragma once
// Small helpers of the simulator tests: building a simulator and listing its terminals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/sim/SimDeviceLibrary.h"

namespace sim_test {

using nlohmann::json;

inline std::vector<std::string> Texts(const std::vector<char>& buffer) {
  std::vector<std::string> texts;
  // An empty string ends the list: "A\0B\0\0" gives A and B, stopping at index 4. The size check
  // covers an empty buffer.
  for (size_t at = 0; at < buffer.size() && buffer[at] != '\0';) {
    texts.emplace_back(&buffer[at]);
    at += texts.back().size() + 1;
  }
  return texts;
}

// When either call returns nonzero, result keeps that code and both lists stay empty.
struct Listing {
  uint32_t result = 0;
  std::vector<std::string> descriptions, ids;
};

inline Listing List(DeviceLibrary& library) {
  uint32_t dsize = 0, isize = 0;
  Listing listing;
  listing.result = library.ListVESKDevices(nullptr, &dsize, nullptr, &isize);
  if (listing.result != 0) return listing;
  std::vector<char> d(dsize), i(isize);
  listing.result = library.ListVESKDevices(d.data(), &dsize, i.data(), &isize);
  if (listing.result == 0) {
    listing.descriptions = Texts(d);
    listing.ids = Texts(i);
  }
  return listing;
}

inline std::unique_ptr<SimDeviceLibrary> Make(const json& object, const Clock& clock) {
  std::string error;
  auto library = CreateSimDeviceLibrary(object, clock, &error);
  // EXPECT records the failure but does not stop the test, so the caller can still receive null.
  EXPECT_TRUE(library) << error;
  return library;
}

}  // namespace sim_test
