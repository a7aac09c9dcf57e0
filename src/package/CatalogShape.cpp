/*
 * Parses a catalog text as JSON and gathers one note for each known member whose value has another
 * type than the one wanted. CatalogShapeNotes owns the parsed tree and hands its root to
 * ShapeCheck::TopLevel, which walks the members in document order and goes down into nested
 * objects and arrays. Notes collect in one vector, which Take moves out at the end. Members with
 * unknown names are passed over without a note.
 */
#include "package/CatalogShape.h"

#include <json.h>

#include <memory>
#include <string_view>

namespace {

struct JsonFree {
  void operator()(json_value* value) const { json_value_free(value); }
};

// The words fit both halves of a note, so they carry their article. The switch has no default:
// json_none leaves it by break and reads as "nothing".
std::string TypeName(const json_value* value) {
  switch (value->type) {
    case json_object: return "an object";
    case json_array: return "an array";
    case json_integer:
    case json_double: return "a number";
    case json_string: return "a text";
    case json_boolean: return "true or false";
    case json_null: return "null";
    case json_none: break;
  }
  return "nothing";
}

// Uses the stored length, so a name with a NUL inside is compared whole. The view points into the
// parsed tree and must not outlive it.
std::string_view NameOf(const json_object_entry& member) {
  return {member.name, member.name_length};
}

class ShapeCheck {
 public:
  // False (and a note) when `value` is not of type `want`.
  bool Expect(const std::string& where, const json_value* value, json_type want, const char* wantName) {
    // The result also guards the callers: they read the object or array part of the value's union
    // only after true. A "File list" written as a text gives the note: "File list" is a text, not
    // an array: ignored.
    if (value->type == want) return true;
    m_notes.push_back(where + " is " + TypeName(value) + ", not " + wantName + ": ignored");
    return false;
  }
  bool ExpectText(const std::string& where, const json_value* value) {
    return Expect(where, value, json_string, "a text");
  }

  // Each element an object; `check` looks at its members.
  template <typename Check>
  void Elements(const std::string& where, const json_value* array, Check check) {
    if (!Expect(where, array, json_array, "an array")) return;
    for (unsigned int i = 0; i < array->u.array.length; ++i) {
      // Counted from one for the reader of the note, so index 0 is "element 1".
      const std::string element = where + " element " + std::to_string(i + 1);
      const json_value* value = array->u.array.values[i];
      // An element of another type gets its note and is skipped; the elements after it are still
      // checked.
      if (Expect(element, value, json_object, "an object")) {
        for (const json_object_entry& member : value->u.object) check(element, member);
      }
    }
  }

  void TerminalInformation(const std::string& where, const json_value* value) {
    if (!Expect(where, value, json_object, "an object")) return;
    for (const json_object_entry& member : value->u.object) {
      const std::string_view name = NameOf(member);
      // The path grows with the depth, so a note names the outer member first and then the inner
      // one.
      const std::string inner = where + " / \"" + std::string(name) + "\"";
      if (name == "Terminal type") ExpectText(inner, member.value);
      if (name == "Bootloader supported versions" || name == "Firmware supported versions" ||
          name == "Alternate pretreatment for bootloader") {
        // The lambda may capture this because Elements calls it before returning and does not keep
        // it.
        Elements(inner, member.value, [this](const std::string& element, const json_object_entry& entry) {
          if (NameOf(entry) == "Version") ExpectText(element + " / \"Version\"", entry.value);
        });
      }
    }
  }

  void TopLevel(const json_value* root) {
    // Not done through Expect, because the consequence is larger: the note says that nothing is
    // read. The return matters too, since the loop below would otherwise read the union as an
    // object.
    if (root->type != json_object) {
      m_notes.push_back("the catalog is " + TypeName(root) + ", not an object: nothing of it is read");
      return;
    }
    // A name that occurs twice is checked both times, as the loop visits members rather than
    // looking them up.
    for (const json_object_entry& member : root->u.object) {
      const std::string_view name = NameOf(member);
      const std::string where = "\"" + std::string(name) + "\"";
      if (name == "Catalog version" || name == "PPU Header version") ExpectText(where, member.value);
      if (name == "DFU files have PPU header") Expect(where, member.value, json_boolean, "true or false");
      // The name is tested first, so Expect adds no note for members of other names.
      if (name == "Overview" && Expect(where, member.value, json_object, "an object")) {
        for (const json_object_entry& entry : member.value->u.object) {
          if (NameOf(entry) == "Company" || NameOf(entry) == "Subject")
            ExpectText(where + " / \"" + std::string(NameOf(entry)) + "\"", entry.value);
        }
      }
      if (name == "Terminal information") TerminalInformation(where, member.value);
      if (name == "File list") {
        Elements(where, member.value, [this](const std::string& element, const json_object_entry& entry) {
          const std::string_view field = NameOf(entry);
          if (field == "File name" || field == "Subject" || field == "Type")
            ExpectText(element + " / \"" + std::string(field) + "\"", entry.value);
        });
      }
    }
  }

  // Leaves the notes moved from, so call it last, after TopLevel.
  std::vector<std::string> Take() { return std::move(m_notes); }

 private:
  std::vector<std::string> m_notes;
};

}  // namespace

std::vector<std::string> CatalogShapeNotes(const std::vector<uint8_t>& text) {
  json_settings settings{};  // the library's defaults, as the loader parses
  // The length is passed along, so the bytes need no closing NUL. A text that does not parse gives
  // a null root.
  std::unique_ptr<json_value, JsonFree> root(
      json_parse_ex(&settings, reinterpret_cast<const json_char*>(text.data()), text.size(), nullptr));
  if (!root) return {};
  ShapeCheck check;
  check.TopLevel(root.get());
  // The notes are strings of their own and stay valid once the tree is freed on return.
  return check.Take();
}
