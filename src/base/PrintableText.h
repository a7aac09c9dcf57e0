#pragma once
// Names that come from a package or a record, made safe to print on a terminal: control characters
// (C0, DEL, C1), backslashes and bytes that are not UTF-8 are written as \xNN, so a member
// name can neither move the cursor nor hide text nor pass for another name.
#include <string>

namespace texts {

std::string PrintableText(const std::string& text);

}  // namespace texts
