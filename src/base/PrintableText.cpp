#include "base/PrintableText.h"

#include <cstdio>

#include "base/Utf8.h"

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
  out += escaped;
}

}  // namespace

namespace texts {

std::string PrintableText(std::string_view text, PrintKeeps keeps, std::string_view alsoEscaped) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t codePoint = 0;
    const size_t length = Utf8Sequence(text, i, &codePoint);
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    const bool kept =
        length != 0 && !control && codePoint != '\\' && (keeps == PrintKeeps::kUtf8 || codePoint < 0x80) &&
        (codePoint >= 0x80 || alsoEscaped.find(static_cast<char>(codePoint)) == std::string_view::npos);
    const size_t bytes = length == 0 ? 1 : length;
    if (kept)
      out.append(text.substr(i, bytes));
    else
      for (size_t k = 0; k < bytes; ++k) AppendEscaped(out, static_cast<unsigned char>(text[i + k]));
    i += bytes;
  }
  return out;
}

std::string PrintableEscapedText(std::string_view text) {
  std::string out;
  for (size_t from = 0;;) {
    const size_t slash = text.find('\\', from);
    out += PrintableText(
        text.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from));
    if (slash == std::string_view::npos) return out;
    out += '\\';
    from = slash + 1;
  }
}

std::string PrintableLines(std::string_view text) {
  std::string out;
  for (size_t from = 0;;) {
    const size_t nl = text.find('\n', from);
    out +=
        PrintableText(text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
    if (nl == std::string_view::npos) return out;
    out += '\n';
    from = nl + 1;
  }
}

}  // namespace texts
