#include <gtest/gtest.h>

#include "server/app/services.hpp"
#include "server/search/message_search.hpp"

using namespace brindlow::server;

TEST(Mentions, HandlesFollowTheClientRules) {
  struct Case {
    const char* body;
    std::vector<std::string> handles;
  };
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
  EXPECT_EQ(mention_handles("@" + std::string(41, 'a')), std::vector<std::string>{});
  EXPECT_EQ(mention_handles("@" + std::string(40, 'a')), std::vector<std::string>{std::string(40, 'a')});
}

TEST(SearchQuery, EveryWordIsQuotedAndMatchedAsAPrefix) {
  struct Case {
    const char* query;
    const char* expression;
  };
  const Case cases[] = {
      {"hello", "\"hello\"*"},
      {"  two   words ", "\"two\"* \"words\"*"},
      {"say \"hi\"", "\"say\"* \"\"\"hi\"\"\"*"},
      {"a OR b NEAR(c)", "\"a\"* \"OR\"* \"b\"* \"NEAR(c)\"*"},
      {"회의록을", "\"회의록을\"*"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageSearch::match_expression(c.query), c.expression) << c.query;
}
