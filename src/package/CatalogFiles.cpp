/*
 * Reads the file name and type of each entry in a catalog's "File list" from the decoded JSON
 * text. ListCatalogFiles parses the text and passes each array element to RefOf; a parse failure
 * is located through LocateParserError.
 */
#include "package/CatalogFiles.h"

#include <json.h>

#include <memory>
#include <string_view>

#include "package/CatalogDiagnosis.h"

namespace {

struct JsonFree {
  void operator()(json_value* value) const { json_value_free(value); }
};

std::optional<std::string> Text(const json_value* value) {
  if (value->type != json_string) return std::nullopt;
  // Built with the length, since a JSON string may hold a NUL.
  return std::string(value->u.string.ptr, value->u.string.length);
}

CatalogFileRef RefOf(const json_value& element) {
  CatalogFileRef ref;
  if (element.type != json_object) return ref;
  for (const json_object_entry& member : element.u.object) {
    const std::string_view name(member.name, member.name_length);
    // With duplicate keys, the first string wins for the name and the last for the type; values
    // that are not strings are skipped.
    if (name == "File name" && !ref.fileName) ref.fileName = Text(member.value);
    if (name == "Type" && Text(member.value)) ref.type = Text(member.value);
  }
  return ref;
}

}  // namespace

bool ListCatalogFiles(const std::string& catalogText, std::vector<CatalogFileRef>* files,
                      std::string* error) {
  char parseError[json_error_max] = {};
  json_settings settings{};
  std::unique_ptr<json_value, JsonFree> root(
      json_parse_ex(&settings, catalogText.data(), catalogText.size(), parseError));
  if (!root) {
    if (error) {
      const std::vector<uint8_t> bytes(catalogText.begin(), catalogText.end());
      *error = "the catalog is not valid JSON: " + PpuCatalogErrorText(LocateParserError(bytes, parseError));
    }
    return false;
  }
  if (root->type != json_object) {
    if (error) *error = "the catalog is not a JSON object";
    return false;
  }
  // Cleared only after the checks, so a failure leaves the caller's list as it was. Without a
  // "File list" array the result is true with an empty list.
  files->clear();
  for (const json_object_entry& member : root->u.object) {
    if (std::string_view(member.name, member.name_length) != "File list" ||
        member.value->type != json_array) {
      continue;
    }
    for (const json_value* element : member.value->u.array) files->push_back(RefOf(*element));
  }
  return true;
}
