#include "texts/TextWrap.h"

#include <sstream>

namespace texts {

namespace {
bool ContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

size_t DisplayWidth(const std::string& text) {
  size_t columns = 0;
  for (char c : text)
    if (!ContinuationByte(c)) ++columns;
  return columns;
}

std::string WrapWords(const std::string& text, size_t firstColumn, size_t indent, size_t width) {
  std::istringstream words(text);
  std::string out, word;
  size_t column = firstColumn;
  bool lineStart = true;
  while (words >> word) {
    const size_t wordWidth = DisplayWidth(word);
    // The 1 is the space before the word: with width 20 and column 15 a four-letter word still
    // fits (15 + 1 + 4 = 20), a five-letter one moves to the next line.
    if (!lineStart && column + 1 + wordWidth > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) out += ' ', ++column;
    out += word;
    column += wordWidth;
    lineStart = false;
  }
  return out + "\n";
}

size_t OffsetOfColumns(const std::string& text, size_t columns) {
  size_t offset = 0;
  for (size_t seen = 0; offset < text.size(); ++offset) {
    if (ContinuationByte(text[offset])) continue;
    if (seen++ == columns) break;
  }
  return offset;
}

std::string FitWidth(const std::string& text, size_t width) {
  if (DisplayWidth(text) <= width) return text;
  if (width == 0) return {};
  return text.substr(0, OffsetOfColumns(text, width - 1)) + "\u2026";
}

std::string PadToWidth(const std::string& text, size_t width) {
  const size_t shown = DisplayWidth(text);
  return shown < width ? text + std::string(width - shown, ' ') : text;
}

}  // namespace texts
