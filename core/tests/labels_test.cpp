/*
 * Covers the texts shown by the desktop shell. A system locale is mapped to a row of the label
 * table, and that row selects the wording of the unread tooltip. Notification texts are stripped
 * of invisible characters, shortened and given a fallback title, and a link is kept only if it
 * leads to a conversation. Rows are plain indexes, so the order of the table matters.
 */
#include "core/labels.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

std::string_view code_of(std::size_t row) {
  return label_table()[row].code;
}

TEST(CurrentLanguage, MapsSystemLocalesToRows) {
  // Locales are tried in order until one matches, so xx-YY is passed over for de-DE and an empty
  // list ends at English. For Chinese the script or region decides: Hant and MO give zh-TW, CN and
  // Hans give zh-CN. The older codes tl and in map to fil and id.
  const std::pair<std::vector<std::string>, std::string_view> cases[] = {
      {{"zh-Hant-HK"}, "zh-TW"},  {{"zh_CN"}, "zh-CN"},    {{"zh-Hans-SG"}, "zh-CN"},
      {{"ZH-MO"}, "zh-TW"},       {{"tl-PH"}, "fil"},      {{"in-ID"}, "id"},
      {{"xx-YY", "de-DE"}, "de"}, {{"pt-BR"}, "pt"},       {{}, "en"},
      {{"fil"}, "fil"},           {{"EN_gb.UTF-8"}, "en"}, {{"", "-", "ko"}, "ko"},
  };
  for (const auto& [locales, expected] : cases)
    EXPECT_EQ(code_of(current_language(std::nullopt, locales)), expected) << testing::PrintToString(locales);
  // A chosen language wins over the system locales.
  EXPECT_EQ(code_of(current_language(find_language("ja"), {"de-DE"})), "ja");
}

TEST(FindLanguage, IsExactAndCaseSensitive) {
  // The row number itself is checked, so inserting a row earlier in the table breaks this.
  EXPECT_EQ(find_language("zh-TW"), 8u);
  EXPECT_EQ(find_language("uk"), 19u);
  EXPECT_EQ(find_language("KO"), std::nullopt);
  EXPECT_EQ(find_language("xx"), std::nullopt);
  EXPECT_EQ(find_language("zh"), std::nullopt);
}

TEST(Tooltip, ProductNameCountOrCapped) {
  const auto row = [](std::string_view code) { return *find_language(code); };
  EXPECT_EQ(tooltip(row("en"), 0), "Brindlow");
  EXPECT_EQ(tooltip(row("en"), 7), "Brindlow \u2014 7 unread");
  EXPECT_EQ(tooltip(row("en"), 99), "Brindlow \u2014 99 unread");
  // Counts above 99 show as 99+, while 99 itself is still exact.
  EXPECT_EQ(tooltip(row("pl"), 250), "Brindlow \u2014 nieprzeczytane: 99+");
  EXPECT_EQ(tooltip(row("ko"), 3), "Brindlow \u2014 안 읽음 3");
  EXPECT_EQ(tooltip(row("ja"), 100), "Brindlow \u2014 未読 99+ 件");
}

TEST(Clean, StripsInvisiblesCollapsesSpaceAndShortens) {
  // Two spaces, RLO, "Hi", ZWSP, two spaces, "there", space.
  EXPECT_EQ(clean("  \u202EHi\u200B  there ", 80), "Hi there");
  // The control character goes without leaving a gap, so a and b join, whereas a run of tabs and
  // line breaks becomes one space.
  EXPECT_EQ(clean("a\x01"
                  "b\tc\n\nd\u2028e\u00A0",
                  80),
            "ab c d e");
  EXPECT_EQ(clean(" \t\u200B ", 80), "");
  EXPECT_EQ(clean(std::string(300, 'x'), 240), std::string(239, 'x') + "\u2026");
  // The limit of 6 leaves five characters, "abcd " with its space; trimming makes the result one
  // shorter than allowed.
  EXPECT_EQ(clean("abcd efgh", 6), "abcd\u2026");  // trailing space removed before the mark
  EXPECT_EQ(clean("\u00E9\u00E9\u00E9", 3), "\u00E9\u00E9\u00E9");
}

TEST(PrepareNotification, CleansFallsBackAndKeepsOnlyConversationLinks) {
  // A body that is empty after cleaning means no notification at all, whatever the title says.
  EXPECT_EQ(prepare_notification("t", " \u200B ", std::nullopt), std::nullopt);

  auto plain = prepare_notification("", "hello", std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->title, "Brindlow");
  EXPECT_EQ(notification_log_line(*plain, true),
            "notification requested title_chars=8 body_chars=5 link=none shown=true");

  auto invite = prepare_notification("Ann", "hi", "brindlow://invite/abcdefghijklmnop");
  // The invite link is dropped but the notification itself is still shown.
  EXPECT_EQ(invite->link, std::nullopt);
  EXPECT_EQ(notification_log_line(*invite, false),
            "notification requested title_chars=3 body_chars=2 link=none shown=false");

  auto conversation = prepare_notification("Ann · #general", "hi", "BRINDLOW://c/w/c/");
  EXPECT_EQ(conversation->link, "brindlow://c/w/c");
  // The title counts as 14 characters although its middle dot takes two bytes.
  EXPECT_EQ(notification_log_line(*conversation, true),
            "notification requested title_chars=14 body_chars=2 link=brindlow://c/w/c shown=true");
}

}  // namespace
}  // namespace core
