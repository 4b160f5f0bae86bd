/*
 * Checks the UTF-8 and character-class helpers. They work on code points rather than bytes, and
 * counting copes with broken input while validation rejects it.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Text, CharCountAndFirstCharsWorkOnCodePoints) {
  // Ten bytes, in sequences of one, two, three and four, count as four characters.
  EXPECT_EQ(char_count("a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80"), 4u);  // a é … 😀
  EXPECT_EQ(first_chars("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(first_chars("ab", 5), "ab");
  // A stray continuation byte or a truncated sequence is one character each, never an over-read.
  EXPECT_EQ(char_count("\x80\xE2\x80"), 3u);
}

TEST(Text, ValidUtf8RejectsOverlongsSurrogatesAndTruncation) {
  EXPECT_TRUE(is_valid_utf8("plain \xE2\x80\x94 dash"));
  // In order: an overlong slash, a surrogate, a sequence cut short, a byte that UTF-8 does not
  // use, and a value just above U+10FFFF.
  for (std::string_view bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x80", "\xFF", "\xF4\x90\x80\x80"})
    EXPECT_FALSE(is_valid_utf8(bad)) << testing::PrintToString(bad);
}

TEST(Text, UnicodePropertiesMatchTheSetsTheRulesName) {
  for (char32_t c :
       {U'\t', U'\n', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2003', U'\u2028', U'\u3000'})
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  // Zero-width space and the BOM are format characters, not White_Space.
  for (char32_t c : {U'a', U'\u200B', U'\uFEFF', U'\u0001'})
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);

  EXPECT_TRUE(is_control(0x00));
  EXPECT_TRUE(is_control(0x9F));
  // U+00A0 directly follows the last control character; it is white space instead.
  EXPECT_FALSE(is_control(0xA0));
  EXPECT_TRUE(is_invisible_format(0x202E));
  // U+2065 is an unassigned gap among the format characters, so a plain range test would be wrong.
  EXPECT_FALSE(is_invisible_format(0x2065));

  // Letters and digits of other scripts count, and so does the fraction one half.
  for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u4E2D', U'\u0661', U'\u00BD'})
    EXPECT_TRUE(is_letter_or_digit(c));
  for (char32_t c : {U'-', U' ', U'/', U'\u2014'}) EXPECT_FALSE(is_letter_or_digit(c));
}

TEST(Text, TrimmingUsesWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space("\u3000 x y\u00A0\n"), "x y");
  // A zero-width space is not White_Space, so it stays and also stops the trimming.
  EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx");
  EXPECT_EQ(trim_white_space("   "), "");
}

}  // namespace
}  // namespace core
