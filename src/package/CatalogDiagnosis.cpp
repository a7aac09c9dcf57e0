#include "package/CatalogDiagnosis.h"

#include <json.h>
#include <openssl/asn1.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kCipherBlock = 16;

// Well-formed UTF-8 without control characters other than tab, line feed and carriage
// return. A block decrypted with the wrong key or IV is almost never that.
bool LooksLikeText(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length;) {
    unsigned long codePoint = 0;
    const int used = UTF8_getc(data + i, static_cast<int>(std::min<size_t>(length - i, 6)), &codePoint);
    if (used <= 0) return false;
    if ((codePoint < 0x20 && codePoint != '\t' && codePoint != '\n' && codePoint != '\r') ||
        (codePoint >= 0x7F && codePoint < 0xA0)) {
      return false;
    }
    i += static_cast<size_t>(used);
  }
  return true;
}

// The parser's error text for the first `length` bytes, empty when they parse.
std::string ParserMessage(const std::vector<uint8_t>& text, size_t length) {
  json_settings settings{};  // the library's defaults, as the loader parses
  char message[json_error_max] = {};
  json_value* value =
      json_parse_ex(&settings, reinterpret_cast<const json_char*>(text.data()), length, message);
  if (value == nullptr) return message;
  json_value_free(value);
  return {};
}

// A byte quoted in the parser's message as `%c` ends the message early when it is NUL: the
// parser's end-of-text mark, or a NUL in the text.
bool QuotesNul(const std::string& message) {
  const bool openQuote = std::count(message.begin(), message.end(), '`') % 2 == 1;
  return message.empty() || message.back() == ' ' || openQuote;
}

// The offset of the byte the parser stopped at; the text's length when it ran out of text.
// The library names the line but not the column, so the place is found by parsing prefixes:
// the parser reads once from the left, so every prefix that holds the offending byte fails
// with the same message and every shorter one does not.
size_t ErrorOffset(const std::vector<uint8_t>& text, const std::string& full, const std::string& message) {
  if (text.empty() || message.find("EOF") != std::string::npos) return text.size();
  if (QuotesNul(message)) {
    return static_cast<size_t>(std::find(text.begin(), text.end(), uint8_t{0}) - text.begin());
  }
  size_t low = 1, high = text.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (ParserMessage(text, middle) == full) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return high - 1;
}

// Line and column (both from 1, the column in characters) of the byte at `offset`.
void PlaceOf(const std::vector<uint8_t>& text, size_t offset, PpuCatalogError* error) {
  error->line = 1;
  error->column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++error->line;
      error->column = 1;
    } else if ((text[i] & 0xC0) != 0x80) {
      ++error->column;
    }
  }
}

// The parser's error text split into line, column and message; 0 for a place it does not name.
PpuCatalogError SplitParserMessage(const char* parserMessage) {
  PpuCatalogError error;
  const std::string text = parserMessage != nullptr ? parserMessage : "";
  int line = 0, column = 0, used = 0;
  // "L:C: message"
  if (std::sscanf(text.c_str(), "%d:%d: %n", &line, &column, &used) == 2 && used > 0) {
    return {line, column, text.substr(static_cast<size_t>(used))};
  }
  // "message (at L:C)"
  const size_t at = text.rfind(" (at ");
  char close = 0;
  if (at != std::string::npos &&
      std::sscanf(text.c_str() + at, " (at %d:%d%c", &line, &column, &close) == 3 && close == ')') {
    return {line, column, text.substr(0, at)};
  }
  error.message = text;
  return error;
}

// A block holding a byte that text never holds: a control character other than tab, line
// feed and carriage return, or a byte that cannot occur in UTF-8. Checked block by block,
// since a character may straddle two blocks; about one random block in twenty passes.
bool GarbledBlock(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = data[i];
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F || b == 0xC0 || b == 0xC1 ||
        b >= 0xF5) {
      return true;
    }
  }
  return false;
}

// Whether most blocks behind the first are garbled: the key is wrong, not a block damaged.
bool MostlyGarbled(const std::vector<uint8_t>& text) {
  size_t blocks = 0, garbled = 0;
  for (size_t at = kCipherBlock; at < text.size(); at += kCipherBlock) {
    ++blocks;
    if (GarbledBlock(text.data() + at, std::min(kCipherBlock, text.size() - at))) ++garbled;
  }
  return 2 * garbled > blocks;
}

}  // namespace

PpuLoadStatus DiagnoseCatalogText(const std::vector<uint8_t>& text, bool padded, const char* parserMessage,
                                  PpuCatalogError* error) {
  if (!padded) return PpuLoadStatus::CatalogNotDecrypted;
  const size_t first = std::min(text.size(), kCipherBlock);
  const bool head = LooksLikeText(text.data(), first);
  const bool rest = LooksLikeText(text.data() + first, text.size() - first);
  if (!head && rest && text.size() > kCipherBlock) return PpuLoadStatus::CatalogWrongName;
  // Without text behind the first block a wrong name cannot be told from a wrong key. A
  // few garbled blocks in text are damage the parser can point at.
  if ((!rest && MostlyGarbled(text)) || (!head && text.size() <= kCipherBlock)) {
    return PpuLoadStatus::CatalogNotDecrypted;
  }
  if (error != nullptr) *error = LocateParserError(text, parserMessage);
  return PpuLoadStatus::CatalogNotJson;
}

PpuCatalogError LocateParserError(const std::vector<uint8_t>& text, const char* parserMessage) {
  const std::string full = parserMessage != nullptr ? parserMessage : "";
  PpuCatalogError error = SplitParserMessage(full.c_str());
  const size_t offset = ErrorOffset(text, full, error.message);
  PlaceOf(text, offset, &error);
  if (QuotesNul(error.message)) {
    if (!error.message.empty() && error.message.back() == '`') error.message.pop_back();
    error.message += offset < text.size() ? "NUL byte" : "end of text";
  }
  return error;
}
