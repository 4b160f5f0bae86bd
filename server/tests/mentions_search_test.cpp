/*
 * Checks how message text yields mention handles and how a search query becomes a full-text
 * expression. Handles come back folded to lower case, without repeats and in order of first
 * appearance. Each query is turned into both the SQLite and the PostgreSQL form, which must agree
 * on words, prefixes and the cap.
 */
#include <gtest/gtest.h>

#include "server/app/services.hpp"
#include "server/search/message_search.hpp"

using namespace brindlow::server;

TEST(Mentions, HandlesFollowTheClientRules) {
  struct Case {
    const char* body;
    std::vector<std::string> handles;
  };
  // What stands before the "@" decides: brackets, quotes and markup may, but a word, "/", "#" or
  // another "@" may not. So "_@ben_" counts and "foo_@ben" does not.
  const Case cases[] = {
      {"@ada hi", {"ada"}},
      {"hi @Ada. and @ada again", {"ada"}},
      {"@ben.-_ trailing marks go", {"ben"}},
      {"(@ada) [@ben] {@chloe} <@dan> \"@eve\" '@fay'", {"ada", "ben", "chloe", "dan", "eve", "fay"}},
      {"**@ada** _@ben_", {"ada", "ben"}},
      {"a@b.example x.example/@ada @@ada foo_@ben #@ada", {}},
      {"`@ada` ~~@ben~~ ;@chloe", {"ada", "ben", "chloe"}},
      {"@a @", {}},
      {"@everyone and @channel", {"everyone", "channel"}},
      {"@ada님 @ben의 @chloe", {"ada", "ben", "chloe"}},
      {"@ｃｈｌｏｅ full width", {"chloe"}},
      {"@héllo @日本語 other scripts", {}},
      {"@ada😀 emoji ends the handle", {"ada"}},
      {"\xff@ada broken bytes", {"ada"}},
  };
  for (const auto& c : cases) EXPECT_EQ(mention_handles(c.body), c.handles) << c.body;
  // A handle that is too long is dropped whole, not cut to its first 40 characters.
  EXPECT_EQ(mention_handles("@" + std::string(41, 'a')), std::vector<std::string>{});
  EXPECT_EQ(mention_handles("@" + std::string(40, 'a')), std::vector<std::string>{std::string(40, 'a')});
}

TEST(SearchQuery, EveryDistinctWordIsQuotedAndOnlyLongWordsAreMatchedAsPrefixes) {
  struct Case {
    std::string query;
    std::string expression;
    std::string tsquery;
  };
  std::string hundred_letters;
  for (int i = 0; i < 100; ++i) hundred_letters += std::string(1, static_cast<char>('a' + i % 26)) + " ";
  // Quoting keeps OR and NEAR from acting as operators, and a quote inside a word is doubled.
  // Length is counted in characters: "회의" has two, though six bytes, and gets no prefix mark,
  // while "two" has three and does. The hundred letters hold 26 distinct words, of which the first
  // eight are kept.
  const Case cases[] = {
      {"hello", "\"hello\"*", "'hello':*"},
      {"  two   words ", "\"two\"* \"words\"*", "'two':* & 'words':*"},
      {"say \"hi\"", "\"say\"* \"\"\"hi\"\"\"*", "'say':* & '\"hi\"':*"},
      {"a OR b NEAR(c)", "\"a\" \"OR\" \"b\" \"NEAR(c)\"*", "'a' & 'OR' & 'b' & 'NEAR(c)':*"},
      {"it's o'neil", "\"it's\"* \"o'neil\"*", "'it''s':* & 'o''neil':*"},
      {"회의록을 회의", "\"회의록을\"* \"회의\"", "'회의록을':* & '회의'"},
      // Repeats count once, whatever their case; past the cap the rest of the words are left out.
      {"co co CO Co co", "\"co\"", "'co'"},
      {hundred_letters, "\"a\" \"b\" \"c\" \"d\" \"e\" \"f\" \"g\" \"h\"",
       "'a' & 'b' & 'c' & 'd' & 'e' & 'f' & 'g' & 'h'"},
      {"   ", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageSearch::match_expression(c.query), c.expression) << c.query;
    EXPECT_EQ(MessageSearch::tsquery_expression(c.query), c.tsquery) << c.query;
  }
}
