#pragma once
// Damage done to a scenario package on purpose: raw size fields, flipped bytes and cut
// files, addressed by region (a member's header or data, the bytes after the last member,
// the signature trailer) so a scenario says what it spoils, not where that lands.
#include <nlohmann/json.hpp>
#include <string>

// Applies the spoilers of `spec` ("sizeField", "flipByte", "truncate", "tail") to `bytes`, a whole
// package of `memberCount` members as the writer made it. With "signAfterSpoiling" the
// spoilers act on the signed region and the package is signed again with
// `privateKeyPem`, so the reader itself meets the damage instead of the signature check; a
// "tail" (bytes after the members) is always signed with the package.
bool SpoilScenarioPackage(const nlohmann::json& spec, size_t memberCount, const std::string& privateKeyPem,
                          std::string* bytes, std::string* error);
