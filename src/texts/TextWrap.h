#pragma once
// Text in lines of a given width, for help texts and terminal output.
#include <string>

namespace texts {

// The columns `text` takes on a terminal (UTF-8: one column per character).
size_t DisplayWidth(const std::string& text);

// `text`'s words in lines of at most `width` columns, the first line starting at column
// `firstColumn`, the others indented by `indent`; ends with a newline. A word longer than a
// line stays whole.
std::string WrapWords(const std::string& text, size_t firstColumn, size_t indent, size_t width = 79);

// The byte offset in `text` after its first `columns` columns (its size when it is narrower).
size_t OffsetOfColumns(const std::string& text, size_t columns);

// `text` cut to at most `width` columns, with "…" at the end when it was cut.
std::string FitWidth(const std::string& text, size_t width);

// `text` followed by blanks up to `width` columns, for a table's columns.
std::string PadToWidth(const std::string& text, size_t width);

}  // namespace texts
