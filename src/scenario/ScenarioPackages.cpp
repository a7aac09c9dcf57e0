#include "scenario/ScenarioPackages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "package/DfuSuffix.h"
#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PackageWriter.h"
#include "package/PartBuilder.h"
#include "scenario/ScenarioPackageSpoilers.h"

namespace {

struct ScenarioKeys {
  bool ok = false;
  std::string error;
  PackageKey key{};
  RsaKeyPair pair;
};

// A test key pair kept between runs in ZOZI_TEST_TMP (when set): RSA-4096 key generation
// takes seconds, and every scenario test runs in a process of its own.
bool LoadCachedPair(const std::string& path, RsaKeyPair* pair) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t split = text.find("-----BEGIN PUBLIC KEY-----");
  if (split == std::string::npos) return false;
  pair->privateKeyPem = text.substr(0, split);
  pair->publicKeyPem = text.substr(split);
  return true;
}

void StoreCachedPair(const std::string& path, const RsaKeyPair& pair) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Test programs run side by side and may make the pair at the same time: each writes its own.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string text = pair.privateKeyPem + pair.publicKeyPem;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (ok) std::filesystem::rename(temp, path, ec);
}

// A key set whose RSA-4096 pair is kept in the file `cacheName` in ZOZI_TEST_TMP (when
// set) and made afresh otherwise; the package key is a fixed pattern.
ScenarioKeys MakeKeys(uint8_t pattern, size_t step, const char* cacheName) {
  ScenarioKeys k;
  for (size_t i = 0; i < k.key.size(); ++i) k.key[i] = static_cast<uint8_t>(pattern ^ (i * step));
  const char* dir = std::getenv("ZOZI_TEST_TMP");
  const std::string cache = dir != nullptr ? std::string(dir) + "/" + cacheName : std::string();
  if (!cache.empty() && LoadCachedPair(cache, &k.pair)) {
    k.ok = true;
    return k;
  }
  k.ok = GenerateRsaKeyPair(kPackageKeyBits, &k.pair, &k.error);
  if (k.ok && !cache.empty()) StoreCachedPair(cache, k.pair);
  return k;
}

const ScenarioKeys& Keys() {
  static const ScenarioKeys keys = MakeKeys(0x5A, 7, "scenario-test-keys.pem");
  return keys;
}

// A second key set the reader is never configured with: packages encrypted or signed with
// it stand for packages made for someone else. Made only when a scenario asks for it.
const ScenarioKeys& OtherKeys() {
  static const ScenarioKeys keys = MakeKeys(0xC3, 13, "scenario-test-other-keys.pem");
  return keys;
}

uint32_t Number(const nlohmann::json& v, uint32_t fallback = 0) {
  if (v.is_number()) return v.get<uint32_t>();
  if (v.is_string()) return static_cast<uint32_t>(std::stoul(v.get<std::string>(), nullptr, 0));
  return fallback;
}

// "4.7.1" as a three-part value (major << 16 | minor << 8 | build); "0" or absent is none.
uint32_t ThreePart(const nlohmann::json& v) {
  if (!v.is_string()) return Number(v);
  unsigned a = 0, b = 0, c = 0;
  if (std::sscanf(v.get<std::string>().c_str(), "%u.%u.%u", &a, &b, &c) == 3) return a << 16 | b << 8 | c;
  return Number(v);
}

bool BuildPart(const nlohmann::json& p, std::vector<uint8_t>* file, std::string* error) {
  PartSpec spec;
  const bool older = p.value("header", "versioned") == "older";
  spec.form = older ? PartHeaderForm::Older : PartHeaderForm::Versioned;
  spec.kind = p.value("kind", 2);
  spec.olderPlace = p.value("at", 224) == 352 ? 1 : 0;
  if (older) {
    spec.fwVersion = Number(p.value("firmwareBcd", nlohmann::json(0)));
    spec.loaderVersion = Number(p.value("loaderBcd", nlohmann::json(0)));
  } else {
    spec.fwVersion = ThreePart(p.value("firmware", nlohmann::json(0)));
    spec.loaderVersion = ThreePart(p.value("loader", nlohmann::json(0)));
  }
  spec.deviceNumber = Number(p.value("deviceNumber", nlohmann::json(0)));
  for (const auto& t : p.value("targets", nlohmann::json::array())) spec.targets.push_back(Number(t));
  if (p.contains("descriptor")) spec.descriptor = p["descriptor"].get<std::string>();
  spec.payload = GeneratePayload(p.value("payloadSize", 2048), p.value("seed", 1u));
  const nlohmann::json suffix = p.value("suffix", nlohmann::json::object());
  spec.bcdDevice = static_cast<uint16_t>(Number(suffix.value("bcdDevice", nlohmann::json(0xFFFF))));
  spec.idProduct = static_cast<uint16_t>(Number(suffix.value("idProduct", nlohmann::json(0xFFFF))));
  spec.idVendor = static_cast<uint16_t>(Number(suffix.value("idVendor", nlohmann::json(0xFFFF))));
  if (!BuildDownloadFile(spec, file, error)) return false;
  // A part shorter than its header: the file cut to `length` bytes, its DFU suffix included.
  if (p.contains("length")) {
    const size_t length = p["length"].get<size_t>();
    if (length < kDfuSuffixLength || length > file->size()) {
      *error = "a part's length lies between 16 and its built size";
      return false;
    }
    file->resize(length - kDfuSuffixLength);
    AppendDfuSuffix(*file, spec.bcdDevice, spec.idProduct, spec.idVendor);
  }
  return true;
}

nlohmann::ordered_json DefaultCatalog(const nlohmann::json& spec) {
  nlohmann::ordered_json catalog;
  catalog["Catalog version"] = spec.value("catalogVersion", "2");
  catalog["PPU Header version"] = "1";
  catalog["DFU files have PPU header"] = true;
  catalog["Overview"] = {{"Company", "Talvena"},
                         {"Subject", spec.value("subject", "Cross-certificate update")}};
  nlohmann::ordered_json terminal;
  terminal["Terminal type"] = spec.value("terminalType", "710");
  for (const char* list : {"Bootloader supported versions", "Firmware supported versions"}) {
    const std::string key =
        std::string(list) == "Bootloader supported versions" ? "bootloaderVersions" : "firmwareVersions";
    nlohmann::ordered_json versions = nlohmann::ordered_json::array();
    for (const auto& v : spec.value(key, nlohmann::json::array())) versions.push_back({{"Version", v}});
    terminal[list] = versions;
  }
  catalog["Terminal information"] = terminal;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const auto& p : spec.value("parts", nlohmann::json::array())) {
    if (!p.value("inCatalog", true)) continue;  // a surplus member
    files.push_back({{"File name", p.value("name", "")},
                     {"Subject", p.value("subject", "part")},
                     {"Type", p.value("type", "Firmware")}});
  }
  catalog["File list"] = files;
  return catalog;
}

}  // namespace

bool UseScenarioKeys(std::string* error) {
  const ScenarioKeys& keys = Keys();
  if (!keys.ok) {
    *error = "cannot make the scenario key set: " + keys.error;
    return false;
  }
  SetPackageKeys(keys.key, keys.pair.publicKeyPem);
  return true;
}

bool MakeAllScenarioKeys(std::string* error) {
  if (!UseScenarioKeys(error)) return false;
  if (!OtherKeys().ok) *error = "cannot make the second scenario key set: " + OtherKeys().error;
  return OtherKeys().ok;
}

bool WriteScenarioKeyFiles(const std::string& dir, std::string* keyFile, std::string* publicKeyFile,
                           std::string* error) {
  const ScenarioKeys& keys = Keys();
  if (!keys.ok) {
    *error = "cannot make the scenario key set: " + keys.error;
    return false;
  }
  *keyFile = dir + "/package.key";
  *publicKeyFile = dir + "/package-public.pem";
  const int fd = ::open(keyFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool keyWritten =
      fd >= 0 && ::write(fd, keys.key.data(), keys.key.size()) == static_cast<ssize_t>(keys.key.size());
  if (fd >= 0) ::close(fd);
  std::ofstream pem(*publicKeyFile);
  pem << keys.pair.publicKeyPem;
  pem.close();
  if (!keyWritten || !pem) {
    *error = "cannot write the scenario key files into " + dir;
    return false;
  }
  return true;
}

bool BuildScenarioPackage(const nlohmann::json& spec, const std::string& fileName, std::string* bytes,
                          std::string* error) {
  const ScenarioKeys& keys = Keys();
  if (!keys.ok) {
    *error = keys.error;
    return false;
  }
  std::vector<PpuMemberSource> members;
  std::string catalogText = spec.contains("catalogText") ? spec["catalogText"].get<std::string>()
                            : spec.contains("catalog")   ? spec["catalog"].dump()
                                                         : DefaultCatalog(spec).dump(2);
  members.push_back({"catalog.json.enc", std::vector<uint8_t>(catalogText.begin(), catalogText.end())});
  for (const auto& p : spec.value("parts", nlohmann::json::array())) {
    if (!p.value("packed", true)) continue;  // named in the catalog, missing from the container
    std::vector<uint8_t> file;
    if (!BuildPart(p, &file, error)) return false;
    members.push_back({p.value("member", p.value("name", "") + ".enc"), std::move(file)});
  }
  const bool otherKey = spec.value("packageKey", "") == "other";
  const bool otherSigner = spec.value("signedWith", "") == "other";
  if ((otherKey || otherSigner) && !OtherKeys().ok) {
    *error = OtherKeys().error;
    return false;
  }
  const PackageKey& key = otherKey ? OtherKeys().key : keys.key;
  const std::string& signer = otherSigner ? OtherKeys().pair.privateKeyPem : keys.pair.privateKeyPem;
  // A package built for another file name decrypts wrongly under this one.
  std::ostringstream out;
  if (!WritePpuPackage(out, spec.value("builtAs", fileName), members, key, signer, error)) return false;
  *bytes = out.str();
  return SpoilScenarioPackage(spec, members.size(), signer, bytes, error);
}
