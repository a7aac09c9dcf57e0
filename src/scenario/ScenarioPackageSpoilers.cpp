#include "scenario/ScenarioPackageSpoilers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "package/PackageSignature.h"
#include "package/PpuContainer.h"

namespace {

struct MemberPlace {
  size_t header = 0;
  size_t data = 0;
};

// Where the writer put each member, read back from its own size fields before any damage.
struct Layout {
  std::vector<MemberPlace> members;
  size_t afterMembers = 0;
  size_t trailer = 0;
};

bool Fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

Layout ReadLayout(const std::string& bytes, size_t memberCount) {
  Layout layout;
  int64_t position = 0;
  for (size_t i = 0; i < memberCount && position + kPpuBlockSize <= static_cast<int64_t>(bytes.size()); ++i) {
    const int64_t size = ConvertSizeField(bytes.data() + position + kSizeFieldOffset);
    layout.members.push_back({static_cast<size_t>(position), static_cast<size_t>(position + kPpuBlockSize)});
    position = NextMemberPosition(position, size);
  }
  layout.afterMembers = static_cast<size_t>(position);
  layout.trailer = bytes.size() - kSignatureLength;
  return layout;
}

bool Offset(const nlohmann::json& value, size_t* offset) {
  if (!value.is_number_integer() || value.get<int64_t>() < 0) return false;
  *offset = value.get<size_t>();
  return true;
}

// A place is a file offset, or {"member": n, "header"|"data": k}, {"afterMembers": k},
// {"trailer": k}: k bytes into that region.
bool Locate(const nlohmann::json& where, const Layout& layout, bool resign, size_t* offset,
            std::string* error) {
  if (Offset(where, offset)) return true;
  const std::string text = where.dump();
  if (!where.is_object()) return Fail(error, "a place in a package is an offset or a region: " + text);
  size_t base = 0;
  const char* region = nullptr;
  if (where.contains("member")) {
    size_t member = 0;
    if (!Offset(where["member"], &member) || member >= layout.members.size()) {
      return Fail(error, "no such member in the package: " + text);
    }
    region = where.contains("header") ? "header" : "data";
    base = where.contains("header") ? layout.members[member].header : layout.members[member].data;
  } else if (where.contains("afterMembers")) {
    region = "afterMembers";
    base = layout.afterMembers;
  } else if (where.contains("trailer") && !resign) {
    region = "trailer";
    base = layout.trailer;
  } else {
    return Fail(error, "unknown place in a package (the trailer is made afresh when signing again): " + text);
  }
  size_t within = 0;
  if (!Offset(where.value(region, nlohmann::json()), &within)) return Fail(error, "bad place: " + text);
  *offset = base + within;
  return true;
}

// {"member": n, "text": "..."}: the raw text of the size field, NUL-padded to 12 bytes.
bool WriteSizeField(const nlohmann::json& field, const Layout& layout, std::string* bytes,
                    std::string* error) {
  size_t member = 0;
  const std::string text = field.value("text", std::string());
  if (!Offset(field.value("member", nlohmann::json()), &member) || member >= layout.members.size() ||
      text.size() > kSizeFieldLength) {
    return Fail(error, "bad sizeField: " + field.dump());
  }
  char raw[kSizeFieldLength] = {};
  std::memcpy(raw, text.data(), text.size());
  std::memcpy(bytes->data() + layout.members[member].header + kSizeFieldOffset, raw, sizeof raw);
  return true;
}

bool Sign(const std::string& privateKeyPem, std::string* bytes, std::string* error) {
  PackageSigner signer;
  if (!signer.Start(privateKeyPem, error)) return false;
  std::array<uint8_t, kSignatureLength> signature{};
  if (!signer.Update(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()) ||
      !signer.Finish(signature.data())) {
    return Fail(error, "the spoiled package cannot be signed");
  }
  bytes->append(reinterpret_cast<const char*>(signature.data()), signature.size());
  return true;
}

// "text", {"hex": "00ff"} or {"zeros": n}.
bool AppendTail(const nlohmann::json& tail, std::string* bytes, std::string* error) {
  if (tail.is_string()) {
    *bytes += tail.get<std::string>();
    return true;
  }
  if (tail.is_object() && tail.contains("zeros") && tail["zeros"].is_number_unsigned()) {
    bytes->append(tail["zeros"].get<size_t>(), '\0');
    return true;
  }
  const std::string hex = tail.is_object() ? tail.value("hex", std::string()) : std::string();
  if (hex.empty() || hex.size() % 2 != 0 ||
      hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return Fail(error, "bad tail (a text, {\"hex\": ...} or {\"zeros\": n}): " + tail.dump());
  for (size_t i = 0; i < hex.size(); i += 2)
    *bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return true;
}

}  // namespace

bool SpoilScenarioPackage(const nlohmann::json& spec, size_t memberCount, const std::string& privateKeyPem,
                          std::string* bytes, std::string* error) {
  if (bytes->size() < kSignatureLength) return Fail(error, "the package has no signature trailer");
  // Bytes after the members belong to the signed region: the package is signed with them.
  const bool resign = spec.value("signAfterSpoiling", false) || spec.contains("tail");
  const Layout layout = ReadLayout(*bytes, memberCount);
  if (resign) bytes->resize(layout.trailer);
  if (spec.contains("tail") && !AppendTail(spec["tail"], bytes, error)) return false;
  if (spec.contains("sizeField")) {
    const nlohmann::json& fields = spec["sizeField"];
    for (const auto& field : fields.is_array() ? fields : nlohmann::json::array({fields})) {
      if (!WriteSizeField(field, layout, bytes, error)) return false;
    }
  }
  size_t at = 0;
  if (spec.contains("flipByte")) {
    if (!Locate(spec["flipByte"], layout, resign, &at, error)) return false;
    if (at < bytes->size()) (*bytes)[at] = static_cast<char>((*bytes)[at] ^ 0x01);
  }
  if (spec.contains("truncate")) {
    if (!Locate(spec["truncate"], layout, resign, &at, error)) return false;
    bytes->resize(std::min(bytes->size(), at));
  }
  return !resign || Sign(privateKeyPem, bytes, error);
}
