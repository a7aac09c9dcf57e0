/*
 * Turns the catalog JSON of a package into a PpuCatalog and, while walking it, takes in the
 * further members and links them into the installation list. Parse asks a MemberSource for the
 * catalog, then CatalogWalk asks it for one member per "File list" element, so the calls to Next
 * follow the container's order. ParsePpuCatalog reads members from the stream on demand and the
 * trailer afterwards; ParsePpuCatalogMembers works on members read beforehand. A Step with `stop`
 * set ends the walk at once, and what was placed until then stays in the package.
 */
#include "package/PpuCatalogParser.h"

#include <json.h>

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "package/CatalogDiagnosis.h"
#include "package/PackageSignature.h"
#include "package/PpuContainer.h"

namespace {

// Frees the whole JSON tree on every way out of Parse, a thrown bad_alloc included. Its strings go
// with it, so whatever the package keeps has to be a copy.
struct JsonFree {
  void operator()(json_value* value) const { json_value_free(value); }
};
using JsonDocument = std::unique_ptr<json_value, JsonFree>;

// The view points into the JSON tree and is valid only while the document lives.
std::string_view NameOf(const json_object_entry& member) {
  return {member.name, member.name_length};
}

// A JSON value of another type than the schema's is ignored, never reinterpreted.
std::optional<std::string> TextOf(const json_value* value) {
  if (value == nullptr || value->type != json_string) return std::nullopt;
  return std::string(value->u.string.ptr, value->u.string.length);
}

// A value that is no string leaves the field as it was, and a later string replaces an earlier
// one: "A", 5, "B" under the same name ends as "B", while "A", 5 ends as "A".
void TakeText(std::optional<std::string>& field, const json_value* value) {
  if (std::optional<std::string> text = TextOf(value)) field = std::move(text);
}

bool IsObject(const json_value* value) {
  return value != nullptr && value->type == json_object;
}

bool IsArray(const json_value* value) {
  return value != nullptr && value->type == json_array;
}

// Each version goes to the head, so a list holds its versions in reverse document order.
void AddVersions(std::unique_ptr<PpuVersionNode>& list, const json_value* array) {
  // A second array under the same name adds to the list rather than replacing it.
  if (!IsArray(array)) return;
  for (const json_value* element : array->u.array) {
    if (!IsObject(element)) continue;
    for (const json_object_entry& member : element->u.object) {
      if (NameOf(member) != "Version") continue;
      if (std::optional<std::string> text = TextOf(member.value)) {
        auto node = std::make_unique<PpuVersionNode>();
        node->text = std::move(*text);
        // The old head has to move into the new node before `list` takes that node. "1.0" followed
        // by "1.1" gives the list 1.1, 1.0.
        node->next = std::move(list);
        list = std::move(node);
      }
    }
  }
}

void ReadOverview(PpuCatalog& catalog, const json_value* overview) {
  if (!IsObject(overview)) return;
  for (const json_object_entry& member : overview->u.object) {
    if (NameOf(member) == "Company") TakeText(catalog.company, member.value);
    if (NameOf(member) == "Subject") TakeText(catalog.subject, member.value);
  }
}

void ReadTerminalInformation(PpuCatalog& catalog, const json_value* information) {
  if (!IsObject(information)) return;
  for (const json_object_entry& member : information->u.object) {
    const std::string_view name = NameOf(member);
    if (name == "Terminal type") TakeText(catalog.terminalType, member.value);
    if (name == "Bootloader supported versions") AddVersions(catalog.bootloaderVersions, member.value);
    if (name == "Firmware supported versions") AddVersions(catalog.firmwareVersions, member.value);
    if (name == "Alternate pretreatment for bootloader") {
      AddVersions(catalog.alternatePretreatmentVersions, member.value);
    }
  }
}

// The first "File list" element with a "File name" equal to `name`, and that text.
const json_value* FindFileElement(const json_value& list, const std::string& name, std::string* fileName) {
  for (const json_value* element : list.u.array) {
    if (!IsObject(element)) continue;
    for (const json_object_entry& member : element->u.object) {
      if (NameOf(member) != "File name") continue;
      std::optional<std::string> text = TextOf(member.value);
      // The match is exact, letter case included. If two elements carry the same name, the first
      // one describes every member of that name.
      if (text && *text == name) {
        *fileName = std::move(*text);
        return element;
      }
    }
  }
  return nullptr;
}

std::unique_ptr<PpuFileInfo> MakeFileInfo(const json_value& element, std::string fileName) {
  auto info = std::make_unique<PpuFileInfo>();
  info->fileName = std::move(fileName);
  for (const json_object_entry& member : element.u.object) {
    if (NameOf(member) == "Subject") TakeText(info->subject, member.value);
    if (NameOf(member) == "Type") TakeText(info->type, member.value);
  }
  return info;
}

// How a step of the walk ended: go on, or stop with a result code (0 = rejected).
struct Step {
  // A default Step means go on; Stop and StopAfterRead build the ones that end the walk.
  bool stop = false;
  int result = 0;
  PpuLoadStatus reason = PpuLoadStatus::Accepted;
  PpuCatalogError error;  // why the catalog is not valid JSON
};

Step Stop(int result, PpuLoadStatus reason) {
  return Step{true, result, reason, {}};
}

// Passes the reader's code on unchanged, but keeps lack of memory apart from a damaged member in
// the reason.
Step StopAfterRead(int result) {
  return Stop(result,
              result == PPU_ERR_NO_MEMORY ? PpuLoadStatus::NoMemory : PpuLoadStatus::MemberUnreadable);
}

// Where the walk takes its members from, in container order.
class MemberSource {
 public:
  virtual ~MemberSource() = default;
  // Fills `entry` with the next member; a reader result code.
  virtual int Next(int32_t kind, PpuEntry* entry) = 0;
  // Whether the catalog (the first member) had the right padding.
  virtual bool CatalogPadded() const = 0;
};

// Reads each member from the open file when the walk asks for it.
class StreamMembers : public MemberSource {
 public:
  explicit StreamMembers(std::istream& stream) : m_stream(stream) {}
  int Next(int32_t kind, PpuEntry* entry) override {
    bool padded = false;
    const int result = ReadPpuEntry(m_stream, kind, entry, &m_position, &padded);
    // Only the first member is the catalog, so the padding of later ones must not overwrite this
    // flag. A failed read leaves it false.
    if (m_first) m_catalogPadded = padded;
    m_first = false;
    return result;
  }
  bool CatalogPadded() const override { return m_catalogPadded; }

 private:
  std::istream& m_stream;
  // Offset of the next member's header. ReadPpuEntry seeks there itself, so it does not matter
  // where the stream stands between calls.
  int64_t m_position = 0;
  bool m_first = true;
  bool m_catalogPadded = false;
};

// Hands out members that one pass over the file read beforehand.
class ReadAheadMembers : public MemberSource {
 public:
  explicit ReadAheadMembers(PpuReadMembers members) : m_members(std::move(members)) {}
  int Next(int32_t kind, PpuEntry* entry) override {
    // Once the members are used up, each further call gives the code that ended the reading ahead,
    // just as a read at that place would have failed.
    if (m_next >= m_members.entries.size()) return m_members.end;
    *entry = std::move(*m_members.entries[m_next]);
    // The emptied entry is freed at once; the walk's own entry now holds the data.
    m_members.entries[m_next++].reset();
    entry->kind = kind;
    return 0;
  }
  bool CatalogPadded() const override { return m_members.catalogPadded; }

 private:
  PpuReadMembers m_members;
  size_t m_next = 0;
};

// Fills the catalog and the entry list in one pass over the top-level JSON members, in document
// order. The package's catalog object must exist before Walk is called.
class CatalogWalk {
 public:
  CatalogWalk(MemberSource& members, PpuPackage& package) : m_members(members), m_package(package) {}

  Step Walk(const json_value& root) {
    if (!IsObject(&root)) return {};
    PpuCatalog& catalog = *m_package.catalog;
    for (const json_object_entry& member : root.u.object) {
      const std::string_view name = NameOf(member);
      if (name == "Catalog version") TakeText(catalog.catalogVersion, member.value);
      if (name == "PPU Header version") TakeText(catalog.ppuHeaderVersion, member.value);
      // Only a JSON true or false sets the flag; a string such as "true" leaves it alone.
      if (name == "DFU files have PPU header" && member.value->type == json_boolean) {
        catalog.dfuFilesHavePpuHeader = member.value->u.boolean ? 1 : 0;
      }
      if (name == "Overview") ReadOverview(catalog, member.value);
      if (name == "Terminal information") ReadTerminalInformation(catalog, member.value);
      if (name == "File list" && IsArray(member.value)) {
        const Step step = ReadFiles(*member.value);
        if (step.stop) return step;
      }
    }
    return {};
  }

 private:
  // One member per element; the container order may differ from the list's.
  Step ReadFiles(const json_value& list) {
    // The elements only set how many members are read. With the list b, a and the container a, b,
    // the first round reads a and finds it at the second element.
    for (unsigned int i = 0; i < list.u.array.length; ++i) {
      auto entry = std::make_unique<PpuEntry>();
      const int read = m_members.Next(PPU_ENTRY_FILE, entry.get());
      if (read != 0) return StopAfterRead(read);
      // Done before the lookup, because the names are compared whole: the member "fw.bin.enc"
      // matches the "File name" "fw.bin". The kept entry bears the shortened name too.
      StripEncSuffix(entry->name.data(), ".enc");
      std::string fileName;
      const json_value* element = FindFileElement(list, entry->Name(), &fileName);
      if (element == nullptr) return Stop(0, PpuLoadStatus::MemberNotInCatalog);
      // The info has to be attached first, since the entry is placed by its catalog type.
      entry->info = MakeFileInfo(*element, std::move(fileName));
      // Asked before the call below, which moves the entry away.
      const bool firmware = entry->Type() == "Firmware";
      // An entry of a type that has no place in the list is dropped without ending the walk.
      if (AddEntryByType(&m_package.entries, std::move(entry)) == 0 && firmware) m_firmwareSeen = true;
    }
    if (!m_firmwareSeen) return Stop(0, PpuLoadStatus::NoFirmware);
    return {};
  }

  MemberSource& m_members;
  PpuPackage& m_package;
  bool m_firmwareSeen = false;
};

// Takes the last kSignatureLength bytes of the file as the signature, wherever the last member
// ended. A file of kSignatureLength + 1000 bytes gives a signed length of 1000.
void ReadTrailer(std::istream& stream, PpuPackage& package, int64_t* signedLength, PpuLoadStatus* reason) {
  stream.clear();
  if (!stream.seekg(0, std::ios::end)) return;
  const std::streamoff end = stream.tellg();
  // A file that is just as long as the trailer is refused as well, as no signed byte would be
  // left.
  if (end <= static_cast<std::streamoff>(kSignatureLength)) {
    *reason = PpuLoadStatus::TooShort;
    return;
  }
  *signedLength = static_cast<int64_t>(end) - static_cast<int64_t>(kSignatureLength);
  stream.seekg(*signedLength);
  if (!stream.read(reinterpret_cast<char*>(package.signature.data()), kSignatureLength)) {
    package.signature.fill(0);
  }
}

Step Parse(MemberSource& members, PpuPackage& package) {
  package.catalogEntry = std::make_unique<PpuEntry>();
  const int read = members.Next(PPU_ENTRY_CATALOG, package.catalogEntry.get());
  if (read != 0) return StopAfterRead(read);
  const std::vector<uint8_t>& text = package.catalogEntry->data;
  json_settings settings{};  // the library's defaults
  char message[json_error_max] = {};
  JsonDocument document(
      json_parse_ex(&settings, reinterpret_cast<const json_char*>(text.data()), text.size(), message));
  if (!document) {
    Step step = Stop(0, PpuLoadStatus::CatalogNotJson);
    // The diagnosis gets the padding state and the parser's message along with the text, and its
    // answer replaces the general reason set above.
    step.reason = DiagnoseCatalogText(text, members.CatalogPadded(), message, &step.error);
    return step;
  }
  package.catalog = std::make_unique<PpuCatalog>();
  // The walk uses views into `document`, which therefore has to outlive it.
  return CatalogWalk(members, package).Walk(*document);
}

// Turns a failed allocation anywhere in the parse into the same outcome as a reader that ran out
// of memory.
Step ParseCatching(MemberSource& members, PpuPackage& package) {
  try {
    return Parse(members, package);
  } catch (const std::bad_alloc&) {
    return Stop(PPU_ERR_NO_MEMORY, PpuLoadStatus::NoMemory);
  }
}

}  // namespace

int AddEntryByType(std::unique_ptr<PpuEntryNode>* list, std::unique_ptr<PpuEntry> entry) {
  if (list == nullptr || !entry) return PPU_ERR_UNKNOWN_TYPE;
  const std::string type = entry->Type();
  // `link` is the pointer that will be changed, so head, middle and tail need no separate code.
  // From P1, B1, F1 (pretreatment, bootloader, firmware), adding P2 gives P2, P1, B1, F1; B2 then
  // goes before B1, and F2 to the end. Only firmware files thus keep their order of arrival.
  std::unique_ptr<PpuEntryNode>* link = list;
  if (type == "Bootloader") {
    while (*link && (*link)->entry->Type() == "Pretreatment") link = &(*link)->next;
  } else if (type == "Firmware") {
    while (*link) link = &(*link)->next;
  } else if (type != "Pretreatment") {
    return PPU_ERR_UNKNOWN_TYPE;
  }
  auto node = std::make_unique<PpuEntryNode>();
  node->entry = std::move(entry);
  // The new node takes over the rest of the list before the link is pointed at it; otherwise the
  // rest would be freed.
  node->next = std::move(*link);
  *link = std::move(node);
  return 0;
}

int ParsePpuCatalog(std::istream& stream, PpuPackage* package, int64_t* signedLength, PpuLoadStatus* reason,
                    PpuCatalogError* error) {
  PpuLoadStatus ignored = PpuLoadStatus::Accepted;
  if (reason == nullptr) reason = &ignored;
  // Set before any other way out, so that a call that fails early already reports no signed bytes.
  if (signedLength != nullptr) *signedLength = 0;
  if (package == nullptr || signedLength == nullptr) return PPU_ERR_READ;
  StreamMembers members(stream);
  const Step step = ParseCatching(members, *package);
  *reason = step.reason;
  if (error != nullptr) *error = step.error;
  if (!step.stop) ReadTrailer(stream, *package, signedLength, reason);
  // A seek fails while the stream's fail bit is set, so the state is cleared before rewinding.
  stream.clear();
  stream.seekg(0);
  // A rejected catalog can return 0 as well; the signed length of 0 tells it from an accepted one.
  return step.result;
}

PpuLoadStatus ParsePpuCatalogMembers(PpuReadMembers members, PpuPackage* package, PpuCatalogError* error) {
  if (package == nullptr) return PpuLoadStatus::MemberUnreadable;
  ReadAheadMembers source(std::move(members));
  const Step step = ParseCatching(source, *package);
  if (error != nullptr) *error = step.error;
  // A stopped walk must not be reported as accepted, whatever reason the diagnosis gave.
  if (step.stop && step.reason == PpuLoadStatus::Accepted) return PpuLoadStatus::MemberUnreadable;
  return step.reason;
}
