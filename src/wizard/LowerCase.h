#pragma once
#include <string>

// `text` (UTF-8) in lower case, letters outside ASCII included (Ä → ä), whatever the
// program's own locale. Bytes that are not UTF-8 are kept as they are.
std::string LowerCaseText(const std::string& text);
