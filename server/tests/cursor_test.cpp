/*
 * Checks that an event cursor, two unsigned 64-bit decimal numbers joined by a hyphen, is parsed
 * strictly, prints back unchanged and compares as numbers.
 */
#include "server/realtime/cursor.hpp"

#include <gtest/gtest.h>

using brindlow::server::Cursor;

TEST(Cursor, ParsesOnlyTheStrictGrammar) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"0-0", true},
      {"1718000000000-42", true},
      {"18446744073709551615-18446744073709551615", true},
      {"18446744073709551616-1", false},  // one past the 64-bit range
      {"01-1", false},                    // leading zero
      {"1-", false},
      {"-1", false},
      {"1-2-3", false},
      {"1 -2", false},
      {"", false},
      {"123456789012345678901-1", false},  // 21 digits
  };
  for (const auto& c : cases) EXPECT_EQ(Cursor::parse(c.text).has_value(), c.ok) << c.text;
}

TEST(Cursor, RoundTripsAndOrdersByTimeThenSequence) {
  auto a = Cursor::parse("1000-7");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), "1000-7");
  // The time decides first, so 999-100 comes before 1000-1 despite its larger sequence; the
  // sequence counts only between equal times.
  EXPECT_LT(*Cursor::parse("999-100"), *Cursor::parse("1000-1"));
  EXPECT_LT(*Cursor::parse("1000-1"), *Cursor::parse("1000-2"));
  // Numeric, not textual: 9 < 10.
  EXPECT_LT(*Cursor::parse("1000-9"), *Cursor::parse("1000-10"));
}
