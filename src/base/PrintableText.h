#pragma once
// The one escaper for printing: names that come from a package, a record, a terminal or a
// settings file, made safe to print on a terminal or in a log. Control characters (C0, DEL,
// C1), backslashes and bytes that are not UTF-8 are written as \xNN, so a text can neither
// move the cursor nor hide text nor pass for another one.
#include <string>
#include <string_view>

namespace texts {

// Which well-formed characters stay as they are.
enum class PrintKeeps {
  kUtf8,   // every printable character
  kAscii,  // printable ASCII only: every other byte as \xNN (device bytes in transcripts)
};

// `alsoEscaped`: further ASCII characters written as \xNN (a quote around the text).
std::string PrintableText(std::string_view text, PrintKeeps keeps = PrintKeeps::kUtf8,
                          std::string_view alsoEscaped = {});

// A text this escaper wrote before (a line of a run's log): its backslashes stay as they are,
// so that it is not escaped twice; anything else that cannot be printed is escaped.
std::string PrintableEscapedText(std::string_view text);

// The same for a text of several lines: each line escaped, the line breaks kept.
std::string PrintableLines(std::string_view text);

}  // namespace texts
