/*
 * Turns a JSON description of simulated terminals and timed events into a SimConfig, or into one
 * message about the first fault. ParseSimConfig reads the events, expands terminal entries that
 * carry a count, passes each resulting entry to the Reader, and last checks that plug and unplug
 * events name a listed terminal. The Reader's methods share one error text: each returns false on
 * a fault and its caller gives up in turn. Optional fields left out keep the defaults of the
 * structure being filled, apart from a few that are derived from other fields.
 */
#include "device/sim/SimConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "device/DeviceNotification.h"
#include "device/TerminalIdentity.h"

namespace {

using nlohmann::json;

// Reading stops at the first fault; the message names the field.
struct Reader {
  // Empty as long as nothing has failed; ParseSimConfig tests this text to decide whether to go
  // on.
  std::string error;

  // Keeps the first message, so a general one added by a caller does not hide the precise one. For
  // an event whose atMs is a text, U64 records "events.atMs: not a count" and the later "events:
  // no atMs" is dropped.
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  // Gives no value unless the whole text is a number; signs and blanks are refused. "0x1F" gives 1
  // * 16 + 15 = 31, while a bare "0x" is taken as decimal and fails at the x.
  static std::optional<uint64_t> ParseUnsignedText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Sixteen hexadecimal digits fill 64 bits exactly and sixteen decimal digits need fewer, so
    // the sum below cannot overflow.
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return std::nullopt;
      value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    return value;
  }

  // A number, or a decimal or "0x" text; negative numbers keep their 32-bit pattern.
  bool U32(const json& v, const std::string& field, uint32_t* out) {
    if (v.is_number_integer()) {
      // Taken as 64 bits so that the range can be checked before narrowing: -1 becomes 0xFFFFFFFF
      // and 4294967296 is refused.
      const int64_t n = v.get<int64_t>();
      if (n < INT32_MIN || n > int64_t(UINT32_MAX)) return Fail(field + ": out of range");
      *out = static_cast<uint32_t>(n);
      return true;
    }
    if (v.is_string()) {
      const auto n = ParseUnsignedText(v.get<std::string>());
      if (!n || *n > UINT32_MAX) return Fail(field + ": not a number");
      *out = static_cast<uint32_t>(*n);
      return true;
    }
    return Fail(field + ": not a number");
  }

  // Takes JSON numbers only, no texts as U32 does. Negative numbers are refused before the
  // conversion, which would turn them into huge counts.
  bool U64(const json& v, const std::string& field, uint64_t* out) {
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<int64_t>() >= 0)) {
      *out = v.get<uint64_t>();
      return true;
    }
    return Fail(field + ": not a count");
  }

  // "none", "a.b.c" (three-part), "a.b" (BCD word, digits as shown), or a raw value.
  bool Version(const json& v, const std::string& field, uint32_t* out) {
    if (!v.is_string()) return U32(v, field, out);
    const std::string text = v.get<std::string>();
    if (text == "none") {
      *out = kSimVersionNone;
      return true;
    }
    // Raw texts must be taken out first: "0x0312" has no dot and would match neither pattern
    // below.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) return U32(v, field, out);
    unsigned a = 0, b = 0, c = 0;
    char tail = 0;
    // The closing %c detects leftovers: "1.2.3" fills three fields and gives 0x1010203, while
    // "1.2.3x" fills four and is refused, by the two-group pattern as well.
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &a, &b, &c, &tail) == 3) {
      if (a > 255 || b > 255 || c > 255) return Fail(field + ": group above 255");
      *out = ThreePartValue(int(a), int(b), int(c));
      return true;
    }
    unsigned hi = 0, lo = 0;
    // Reading the groups as hexadecimal turns the digits shown into BCD digits: "3.12" gives 0x03
    // << 8 | 0x12 = 0x0312. A single minor digit is the low one, so "3.5" gives 0x0305, the same
    // as "3.05".
    if (std::sscanf(text.c_str(), "%x.%x%c", &hi, &lo, &tail) == 2 && hi <= 0xFF && lo <= 0xFF) {
      *out = hi << 8 | lo;
      return true;
    }
    return Fail(field + ": not a version");
  }

  bool Text(const json& v, const std::string& field, std::string* out) {
    if (!v.is_string()) return Fail(field + ": not a text");
    *out = v.get<std::string>();
    return true;
  }

  bool Bool(const json& v, const std::string& field, bool* out) {
    if (!v.is_boolean()) return Fail(field + ": not true or false");
    *out = v.get<bool>();
    return true;
  }

  // Appends one answer per list entry. On a fault the answers read before it stay in the list, and
  // the false result makes the callers give up.
  bool VersionAnswers(const json& v, const std::string& field, std::vector<SimVersionAnswer>* out) {
    if (!v.is_array()) return Fail(field + ": not a list");
    for (const json& a : v) {
      if (!a.is_object()) return Fail(field + ": an answer is not an object");
      SimVersionAnswer answer;
      uint32_t value = 0;
      if (a.contains("result") && !U32(a["result"], field + ".result", &answer.result)) return false;
      if (a.contains("fw")) {
        if (!Version(a["fw"], field + ".fw", &value)) return false;
        answer.fw = value;
      }
      if (a.contains("loader")) {
        if (!Version(a["loader"], field + ".loader", &value)) return false;
        answer.loader = value;
      }
      if (a.contains("model")) {
        if (!U32(a["model"], field + ".model", &value)) return false;
        answer.model = value;
      }
      // Comes after fw and loader, so it overrides versions given in the same answer. A value that
      // is not a boolean makes value() throw, which ParseSimConfig catches.
      if (a.value("unreadable", false)) answer.fw = answer.loader = kSimVersionNone;
      if (a.contains("times")) {
        if (!U32(a["times"], field + ".times", &value) || value == 0)
          return Fail(field + ".times: not a count");
        // Limited before the cast, so a large count cannot turn into a negative int: 4000000000 is
        // stored as 1000000.
        answer.times = static_cast<int>(std::min<uint32_t>(value, 1000000));
      }
      out->push_back(answer);
    }
    return true;
  }

  bool StatusScript(const json& v, std::vector<SimStatusStep>* out) {
    if (!v.is_array()) return Fail("statusScript: not a list");
    for (const json& s : v) {
      if (!s.is_object()) return Fail("statusScript: a step is not an object");
      SimStatusStep step;
      uint32_t value = 0;
      if (s.contains("bytes") && !U32(s["bytes"], "statusScript.bytes", &step.bytes)) return false;
      if (s.contains("percent") && !U32(s["percent"], "statusScript.percent", &step.percent)) return false;
      if (s.contains("phase") && !U32(s["phase"], "statusScript.phase", &step.phase)) return false;
      if (s.contains("status")) {
        if (!U32(s["status"], "statusScript.status", &value)) return false;
        // The unsigned value is cast back, so a negative status survives: -5 is read as 0xFFFFFFFB
        // and becomes -5 again.
        step.status = static_cast<int32_t>(value);
      }
      if (s.contains("ended") && !Bool(s["ended"], "statusScript.ended", &step.ended)) return false;
      if (s.contains("polls")) {
        if (!U32(s["polls"], "statusScript.polls", &value)) return false;
        // Limited for the cast to int, like times in VersionAnswers, but here zero is accepted.
        step.polls = static_cast<int>(std::min<uint32_t>(value, 100000000));
      }
      if (s.contains("ms") && !U64(s["ms"], "statusScript.ms", &step.ms)) return false;
      out->push_back(step);
    }
    return true;
  }

  bool Pin(const json& v, std::vector<SimPinStep>* out) {
    if (!v.is_array()) return Fail("pin: not a list");
    // The list replaces the steps already in the vector instead of adding to them, so an empty
    // list leaves no steps.
    out->clear();
    for (const json& s : v) {
      SimPinStep step;
      uint32_t value = 0;
      if (!s.is_object()) return Fail("pin: a step is not an object");
      if (s.contains("status")) {
        if (!U32(s["status"], "pin.status", &value)) return false;
        step.status = static_cast<int32_t>(value);
      }
      if (s.contains("ms") && !U64(s["ms"], "pin.ms", &step.ms)) return false;
      out->push_back(step);
    }
    return true;
  }

  bool Timing(const json& v, SimTiming* t) {
    if (!v.is_object()) return Fail("timing: not an object");
    // Pairs each JSON name with the member it fills, so another millisecond or rate field needs
    // only an entry here. A name that is not given leaves its member unchanged.
    const std::pair<const char*, uint64_t*> fields[] = {{"initMs", &t->initMs},
                                                        {"reenumerateMs", &t->reenumerateMs},
                                                        {"uploadBytesPerS", &t->uploadBytesPerS},
                                                        {"downloadMs", &t->downloadMs},
                                                        {"holdAt100Ms", &t->holdAt100Ms},
                                                        {"leaveAfterManifestMs", &t->leaveAfterManifestMs},
                                                        {"restartMs", &t->restartMs},
                                                        {"settleMs", &t->settleMs}};
    for (const auto& [name, target] : fields)
      if (v.contains(name) && !U64(v[name], std::string("timing.") + name, target)) return false;
    if (v.contains("manifestAfterRestart") &&
        !Bool(v["manifestAfterRestart"], "timing.manifestAfterRestart", &t->manifestAfterRestart))
      return false;
    // A rate of zero is raised to one byte per second, so users of the timing never see zero.
    if (t->uploadBytesPerS == 0) t->uploadBytesPerS = 1;
    return true;
  }

  bool Terminal(const json& v, SimTerminalSpec* t);
  bool Event(const json& v, SimTimedEvent* e);
};

// Fills one terminal from its JSON object; names it does not know are ignored. The order matters
// in places: the id comes first because the later messages name the terminal by it, and the
// fallbacks for dfuProductId and serial need productId and id to be read already.
bool Reader::Terminal(const json& v, SimTerminalSpec* t) {
  if (!v.is_object()) return Fail("terminal: not an object");
  if (!v.contains("id") || !Text(v["id"], "id", &t->id)) return Fail("terminal: no id");
  if (t->id.empty() || t->id.size() > 16) return Fail("id: 1 to 16 characters");
  const std::string where = "terminal " + t->id + ": ";
  std::string text;
  uint32_t value = 0;
  if (v.contains("description") && !Text(v["description"], where + "description", &t->description))
    return false;
  if (v.contains("dfuDescription")) {
    if (!Text(v["dfuDescription"], where + "dfuDescription", &text)) return false;
    t->dfuDescription = text;
  }
  if (v.contains("idAfterRestart")) {
    if (!Text(v["idAfterRestart"], where + "idAfterRestart", &text)) return false;
    if (text.empty() || text.size() > 16) return Fail(where + "idAfterRestart: 1 to 16 characters");
    t->idAfterRestart = text;
  }
  if (v.contains("fw") && !Version(v["fw"], where + "fw", &t->fw)) return false;
  if (v.contains("loader") && !Version(v["loader"], where + "loader", &t->loader)) return false;
  if (v.contains("model") && !U32(v["model"], where + "model", &t->model)) return false;
  if (v.contains("word")) {
    if (!U32(v["word"], where + "word", &value)) return false;
    t->word = static_cast<uint16_t>(value);
  }
  if (v.contains("deviceNumber")) {
    if (!U32(v["deviceNumber"], where + "deviceNumber", &value) || value > 99999)
      return Fail(where + "deviceNumber: five digits");
    // Builds the whole information block; infoTail has an effect only together with deviceNumber.
    t->info = DeviceInfoWithNumber(value, v.value("infoTail", std::string()));
  }
  // Read after deviceNumber, so an explicit info replaces the generated block when both are given.
  // UnescapeBytes stops at the size of the block, which keeps the copy within it, and the rest
  // after a short text is zero.
  if (v.contains("info")) {
    if (!Text(v["info"], where + "info", &text)) return false;
    const std::vector<uint8_t> bytes = UnescapeBytes(text, t->info.size());
    t->info.fill(0);
    std::copy(bytes.begin(), bytes.end(), t->info.begin());
  }
  if (v.contains("dfuAttributes") && !U32(v["dfuAttributes"], where + "dfuAttributes", &t->dfuAttributes))
    return false;
  if (v.contains("busyBy")) {
    if (!U32(v["busyBy"], where + "busyBy", &value) || value == 0 || value > 0x3FFFFF)
      return Fail(where + "busyBy: a process id");
    t->busyBy = static_cast<int>(value);
  }
  const std::pair<const char*, uint16_t*> ids[] = {
      {"vendorId", &t->vendorId}, {"productId", &t->productId}, {"dfuProductId", &t->dfuProductId}};
  bool dfuProductGiven = false;
  for (const auto& [name, target] : ids) {
    if (!v.contains(name)) continue;
    if (!U32(v[name], where + name, &value) || value > 0xFFFF) return Fail(where + name + ": 16 bits");
    *target = static_cast<uint16_t>(value);
    // Remembers that the value was given, so the fallback below does not overwrite it.
    dfuProductGiven |= std::strcmp(name, "dfuProductId") == 0;
  }
  // The fallback is the run-time product ID plus one, taken after the loop so that a given
  // productId counts: 0x0100 leads to 0x0101. The cast wraps 0xFFFF to 0.
  if (!dfuProductGiven) t->dfuProductId = static_cast<uint16_t>(t->productId + 1);
  if (v.contains("hasSerial") && !Bool(v["hasSerial"], where + "hasSerial", &t->hasSerial)) return false;
  if (v.contains("serial") && !Text(v["serial"], where + "serial", &t->serial)) return false;
  // An absent or empty serial falls back to the id, which also gives each copy made by
  // ExpandTerminalCount a serial of its own.
  if (t->serial.empty()) t->serial = t->id;
  if (v.contains("instance") && !Text(v["instance"], where + "instance", &t->instance)) return false;
  if (v.contains("attached") && !Bool(v["attached"], where + "attached", &t->attached)) return false;
  if (v.contains("inDfuMode") && !Bool(v["inDfuMode"], where + "inDfuMode", &t->inDfuMode)) return false;
  if (v.contains("access")) {
    if (!Text(v["access"], where + "access", &text)) return false;
    // "open" has no assignment: it leaves the access of the spec as it was. A word other than
    // these three is a fault.
    if (text == "no rights")
      t->access = TerminalAccess::kNoRights;
    else if (text == "unopenable")
      t->access = TerminalAccess::kUnopenable;
    else if (text != "open")
      return Fail(where + "access: \"open\", \"no rights\" or \"unopenable\"");
  }
  if (v.contains("firmwareStarts") &&
      !Bool(v["firmwareStarts"], where + "firmwareStarts", &t->firmwareStarts))
    return false;
  if (v.contains("firmwareSize")) {
    uint64_t size = 0;
    if (!U64(v["firmwareSize"], where + "firmwareSize", &size) || size > (64u << 20))
      return Fail(where + "firmwareSize: at most 64 MiB");
    t->firmwareSize = static_cast<size_t>(size);
  }
  if (v.contains("versionAnswers") &&
      !VersionAnswers(v["versionAnswers"], where + "versionAnswers", &t->versionAnswers))
    return false;
  if (v.contains("readBack") && !VersionAnswers(v["readBack"], where + "readBack", &t->readBack))
    return false;
  if (v.contains("readBackAfter")) {
    if (!U32(v["readBackAfter"], where + "readBackAfter", &value) || value == 0 || value > 1000)
      return Fail(where + "readBackAfter: 1 to 1000");
    t->readBackAfter = static_cast<int>(value);
  }
  if (v.contains("startCodes")) {
    if (!v["startCodes"].is_array()) return Fail(where + "startCodes: not a list");
    for (const json& c : v["startCodes"]) {
      if (!U32(c, where + "startCodes", &value)) return false;
      t->startCodes.push_back(value);
    }
  }
  // The single form adds one script and statusScripts one per inner list; with both given, the
  // single one comes first. The script is added before it is filled, so an empty list still counts
  // as a script.
  if (v.contains("statusScript")) {
    t->statusScripts.emplace_back();
    if (!StatusScript(v["statusScript"], &t->statusScripts.back())) return false;
  }
  if (v.contains("statusScripts")) {
    if (!v["statusScripts"].is_array()) return Fail(where + "statusScripts: not a list");
    for (const json& script : v["statusScripts"]) {
      t->statusScripts.emplace_back();
      if (!StatusScript(script, &t->statusScripts.back())) return false;
    }
  }
  if (v.contains("pin") && !Pin(v["pin"], &t->pin)) return false;
  if (v.contains("timing") && !Timing(v["timing"], &t->timing)) return false;
  if (v.contains("applyPart") && !Bool(v["applyPart"], where + "applyPart", &t->applyPart)) return false;
  return true;
}

// Reads one event. Plug and unplug need a terminal id, whose existence ParseSimConfig checks later
// because the terminals are not read yet; arrival and removal become raw notifications that carry
// a name and an interface class.
bool Reader::Event(const json& v, SimTimedEvent* e) {
  if (!v.is_object()) return Fail("events: an event is not an object");
  if (!v.contains("atMs") || !U64(v["atMs"], "events.atMs", &e->atMs)) return Fail("events: no atMs");
  std::string action = v.value("action", std::string());
  if (action == "plug" || action == "unplug") {
    e->kind = action == "plug" ? SimEventKind::Plug : SimEventKind::Unplug;
    if (!v.contains("terminal") || !Text(v["terminal"], "events.terminal", &e->terminalId))
      return Fail("events: plug/unplug without terminal");
    return true;
  }
  if (action != "arrival" && action != "removal")
    return Fail("events.action: plug, unplug, arrival or removal");
  e->kind = SimEventKind::Raw;
  e->type = action == "arrival" ? kDbtDeviceArrival : kDbtDeviceRemoveComplete;
  // The class is optional and falls back to kGuidUsbDevice, while the name is required.
  e->interfaceClass = v.value("class", std::string(kGuidUsbDevice));
  if (!v.contains("name") || !Text(v["name"], "events.name", &e->name)) return Fail("events: no name");
  return true;
}

}  // namespace

// Each number is cut to 8 bits so that it cannot spill into its neighbour; Reader::Version refuses
// larger groups beforehand. 2, 0 and 15 give 0x102000F, with bit 24 marking the three-part form.
uint32_t ThreePartValue(int major, int minor, int patch) {
  return 0x1000000u | uint32_t(major & 0xFF) << 16 | uint32_t(minor & 0xFF) << 8 | uint32_t(patch & 0xFF);
}

// Turns a backslash, an x and two hexadecimal digits into one byte and copies other characters as
// they stand, up to limit bytes. A\x0AB gives the three bytes 0x41, 0x0A, 0x42; an incomplete \x4
// at the end stays as three characters.
std::vector<uint8_t> UnescapeBytes(const std::string& text, size_t limit) {
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size() && out.size() < limit; ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) &&
        hex(text[i + 3])) {
      out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i + 2, 2), nullptr, 16)));
      // Skips three of the four characters of the escape; the loop's own step skips the last.
      i += 3;
    } else {
      out.push_back(static_cast<uint8_t>(text[i]));
    }
  }
  return out;
}

std::array<uint8_t, 130> DeviceInfoWithNumber(uint32_t number, const std::string& tail) {
  // "F", a name, 0xD7 at 17, filler up to 68, the five digits, then the tail.
  std::string text = "FVESK710MKVRAX000";
  text += '\xD7';
  // Fills positions 18 to 67, so the digits begin at 68.
  text.resize(68, '0');
  char digits[8];
  // Pads to five digits, 42 becoming "00042"; the remainder keeps a larger number from taking a
  // sixth.
  std::snprintf(digits, sizeof digits, "%05u", number % 100000);
  text += digits;
  text += tail;
  std::array<uint8_t, 130> info{};
  // Copies at most 129 bytes, so the last one stays zero. The tail begins at position 73, which
  // leaves room for 56 of its characters.
  std::copy_n(text.begin(), std::min<size_t>(text.size(), info.size() - 1), info.begin());
  return info;
}

// Makes count copies of an entry with ids that count up: "AB098" with count 3 gives AB098, AB099
// and AB100. An entry without a count, or one that is not an object, is passed on as it is, and
// Reader::Terminal judges it.
bool ExpandTerminalCount(const nlohmann::json& terminal, std::vector<nlohmann::json>* copies,
                         std::string* error) {
  copies->clear();
  if (!terminal.is_object() || !terminal.contains("count")) {
    copies->push_back(terminal);
    return true;
  }
  const nlohmann::json& count = terminal["count"];
  const nlohmann::json& id = terminal.contains("id") ? terminal["id"] : nlohmann::json();
  const std::string where =
      "terminal " + (id.is_string() ? id.get<std::string>() : std::string("?")) + ": count";
  if (!count.is_number_unsigned() || count.get<uint64_t>() < 1 || count.get<uint64_t>() > 10000) {
    *error = where + ": a whole number from 1 to 10000";
    return false;
  }
  // Copied unchanged, these values would be the same in each copy, so they are refused together
  // with a count.
  for (const char* own : {"serial", "idAfterRestart", "instance"})
    if (terminal.contains(own)) {
      *error = where + ": each copy needs its own " + own + "; list such terminals one by one";
      return false;
    }
  const std::string first = id.is_string() ? id.get<std::string>() : std::string();
  // Walks back to where the closing digits begin: for "AB098" it stops at 2, which makes the width
  // 3.
  size_t digits = first.size();
  while (digits > 0 && first[digits - 1] >= '0' && first[digits - 1] <= '9') --digits;
  const size_t width = first.size() - digits;
  // A number of 18 digits plus a count of up to 10000 fits in 64 bits, so neither the conversion
  // nor the sums below overflow.
  if (width == 0 || width > 18) {
    *error = where + ": the id must end in 1 to 18 digits, which count up";
    return false;
  }
  const uint64_t start = std::stoull(first.substr(digits));
  const uint64_t n = count.get<uint64_t>();
  // Checking the highest id covers the lower ones: "AB098" with count 903 would reach 1000, four
  // digits for a width of three, and is refused.
  const std::string last = std::to_string(start + n - 1);
  if (last.size() > width) {
    *error = where + ": " + std::to_string(n) + " ids do not fit in " + std::to_string(width) + " digits";
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) {
    nlohmann::json copy = terminal;
    copy.erase("count");
    std::string number = std::to_string(start + i);
    // Puts back the leading zeros, so the copies' ids are as long as the first. The check above
    // keeps the subtraction from going below zero.
    number.insert(0, width - number.size(), '0');
    copy["id"] = first.substr(0, digits) + number;
    copies->push_back(std::move(copy));
  }
  return true;
}

// The config is reset first and filled while reading, so after a false result it may hold part of
// the input and should not be used. The error pointer may be null.
bool ParseSimConfig(const nlohmann::json& json, SimConfig* config, std::string* error) {
  Reader reader;
  *config = SimConfig{};
  // The JSON library throws when value() meets an unexpected type; the catch below turns that into
  // an ordinary message.
  try {
    // A list at the top level is taken as the terminals themselves; listMoreData and events need
    // the object form.
    const nlohmann::json* terminals = &json;
    if (json.is_object()) {
      if (!json.contains("terminals"))
        reader.Fail("no \"terminals\" list");
      else
        terminals = &json["terminals"];
      if (json.contains("listMoreData")) {
        uint32_t n = 0;
        if (reader.U32(json["listMoreData"], "listMoreData", &n)) config->listMoreData = static_cast<int>(n);
      }
      if (json.contains("events")) {
        if (!json["events"].is_array())
          reader.Fail("events: not a list");
        else
          for (const auto& e : json["events"]) {
            SimTimedEvent event;
            if (!reader.Event(e, &event)) break;
            config->events.push_back(event);
          }
      }
    }
    if (reader.error.empty() && !terminals->is_array()) reader.Fail("terminals: not a list");
    // Must not run after a fault: when the terminals list is missing, the pointer still refers to
    // the whole object and the loop would walk over its members.
    if (reader.error.empty())
      for (const auto& t : *terminals) {
        std::vector<nlohmann::json> copies;
        if (!ExpandTerminalCount(t, &copies, &reader.error)) break;
        for (const nlohmann::json& copy : copies) {
          SimTerminalSpec spec;
          if (!reader.Terminal(copy, &spec)) break;
          config->terminals.push_back(std::move(spec));
        }
        // The break above leaves only the loop over the copies; this one ends the loop over the
        // list.
        if (!reader.error.empty()) break;
      }
  } catch (const std::exception& e) {
    reader.Fail(e.what());
  }
  // Runs once the terminals are known, so an event can also name an id generated from a count. Raw
  // events refer to no terminal and are passed over, and ids are compared in upper case.
  for (const SimTimedEvent& e : config->events) {
    if (!reader.error.empty() || e.kind == SimEventKind::Raw) continue;
    const std::string id = UpperCopy(e.terminalId);
    if (std::none_of(config->terminals.begin(), config->terminals.end(),
                     [&](const SimTerminalSpec& t) { return UpperCopy(t.id) == id; }))
      reader.Fail("events: no terminal \"" + e.terminalId + "\"");
  }
  if (!reader.error.empty()) {
    if (error) *error = reader.error;
    return false;
  }
  return true;
}
