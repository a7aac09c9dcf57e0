// The one UTF-8 decoder and the one escaper for printing, against byte sequences that tell a
// strict reading from a lenient one.
#include <gtest/gtest.h>

#include <string>

#include "base/PrintableText.h"
#include "base/Utf8.h"

namespace {

// Runs one table of byte sequences through the decoder, the whole-text check and the escaper, so
// that the three cannot disagree on what is well-formed. Two further tests cover extra characters
// to escape and text that is already escaped.
struct Tricky {
  const char* what;
  // A std::string because the NUL case needs an explicit length; a plain C string would end before
  // its only byte.
  std::string bytes;
  size_t length;        // Utf8Sequence at 0; 0 = not well-formed
  char32_t codePoint;   // when well-formed
  const char* printed;  // PrintableText, keeping UTF-8
  const char* ascii;    // PrintableText, keeping ASCII only
};

// The malformed rows are ones a lenient decoder would accept: C0 AF would give U+002F, the slash,
// ED A0 80 the surrogate U+D800, and F4 90 80 80 the value 0x110000, one past the last code point.
const Tricky kTricky[] = {
    {"ASCII letter", "A", 1, U'A', "A", "A"},
    {"two-byte letter", "\xC3\xA9", 2, U'\u00E9', "\xC3\xA9", "\\xC3\\xA9"},
    {"three-byte sign", "\xE2\x82\xAC", 3, U'\u20AC', "\xE2\x82\xAC", "\\xE2\\x82\\xAC"},
    {"four-byte, the last code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', "\xF4\x8F\xBF\xBF",
     "\\xF4\\x8F\\xBF\\xBF"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
    {"overlong slash, two bytes", "\xC0\xAF", 0, 0, "\\xC0\\xAF", "\\xC0\\xAF"},
    {"overlong, C1 lead", "\xC1\xBF", 0, 0, "\\xC1\\xBF", "\\xC1\\xBF"},
    {"overlong slash, three bytes", "\xE0\x80\xAF", 0, 0, "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},
    {"overlong slash, four bytes", "\xF0\x80\x80\xAF", 0, 0, "\\xF0\\x80\\x80\\xAF", "\\xF0\\x80\\x80\\xAF"},
    {"surrogate", "\xED\xA0\x80", 0, 0, "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
    {"stray continuation byte", "\x80", 0, 0, "\\x80", "\\x80"},
    {"cut off by the end", "\xE2\x82", 0, 0, "\\xE2\\x82", "\\xE2\\x82"},
    {"lead byte F5", "\xF5\x80\x80\x80", 0, 0, "\\xF5\\x80\\x80\\x80", "\\xF5\\x80\\x80\\x80"},
    {"byte FF", "\xFF", 0, 0, "\\xFF", "\\xFF"},
    {"escape (C0)", "\x1B[2J", 1, 0x1B, "\\x1B[2J", "\\x1B[2J"},
    {"NUL", std::string(1, '\0'), 1, 0, "\\x00", "\\x00"},
    {"DEL", "\x7F", 1, 0x7F, "\\x7F", "\\x7F"},
    {"next line (C1)", "\xC2\x85", 2, 0x85, "\\xC2\\x85", "\\xC2\\x85"},
    {"backslash", "\\", 1, U'\\', "\\x5C", "\\x5C"},
    {"a letter after a bad byte", "\xC3(", 0, 0, "\\xC3(", "\\xC3("},
};

}  // namespace

TEST(TrickyBytes, OneDecoderAndOneEscaperReadThemAlike) {
  for (const Tricky& t : kTricky) {
    SCOPED_TRACE(t.what);
    // No row expects 0xFFFF, so a decoder that never writes its result is caught, even in the NUL
    // row, which expects 0.
    char32_t codePoint = 0xFFFF;
    EXPECT_EQ(Utf8Sequence(t.bytes, 0, &codePoint), t.length);
    if (t.length != 0) {
      EXPECT_EQ(codePoint, t.codePoint);
    }
    EXPECT_EQ(IsUtf8(t.bytes), t.length != 0);  // no case has a bad byte after a good first one
    EXPECT_EQ(texts::PrintableText(t.bytes), t.printed);
    EXPECT_EQ(texts::PrintableText(t.bytes, texts::PrintKeeps::kAscii), t.ascii);
  }
}

// The quotes become \x22 while the two-byte letter stays as it is.
TEST(TrickyBytes, FurtherCharactersCanBeEscapedForQuoting) {
  EXPECT_EQ(texts::PrintableText("say \"h\xC3\xA9\"", texts::PrintKeeps::kUtf8, "\""),
            "say \\x22h\xC3\xA9\\x22");
}

// The backslashes in the logged text are already \x5C, and a second PrintableText would escape the
// backslash of each escape again. PrintableEscapedText leaves those alone but still escapes the
// raw bytes 07 and FF added afterwards.
TEST(TrickyBytes, AnEscapedTextIsNotEscapedTwice) {
  const std::string logged = texts::PrintableText("\\\\?\\usb#\x1B");
  EXPECT_EQ(texts::PrintableEscapedText(logged), logged);
  EXPECT_EQ(texts::PrintableEscapedText(logged + "\x07\xFF"), logged + "\\x07\\xFF");
}
