#pragma once
// The one UTF-8 decoder: strict, so that a text has one reading only. Refused are stray and
// missing continuation bytes, sequences cut off by the end, overlong forms (C0 AF for '/'),
// surrogates (ED A0 80) and everything beyond U+10FFFF.
#include <cstddef>
#include <string_view>

// The sequence at `at`: its length (1 to 4) with its code point in `codePoint`, or 0 when the
// bytes there are not well-formed UTF-8.
size_t Utf8Sequence(std::string_view text, size_t at, char32_t* codePoint);

// Whether the whole text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
