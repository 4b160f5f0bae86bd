/*
 * Follows a deep link from raw text to delivery. The parser checks the text in a fixed order and
 * yields one of three link kinds or the first error. A link can be written in canonical form or in
 * a redacted form for logs. The gate holds links until the page is ready, remembers recent ones to
 * suppress repeats, and gets its time from the caller. Intake joins both steps and returns the log
 * line with the outcome.
 */
#include "core/deeplink.hpp"

#include <gtest/gtest.h>

namespace core {
namespace {

// 16 characters is the shortest accepted token; the error cases reject 15.
const std::string kToken16 = "Abcdefgh_1234-xy";
// 32 is likewise the shortest accepted proof, and 31 is rejected.
const std::string kProof32(32, 'p');

TEST(ParseDeepLink, AcceptsTheThreeKindsWithCanonicalAndRedactedTexts) {
  struct Case {
    std::string input, canonical, redacted;
  };
  // The scheme is accepted in any letter case and one trailing slash is dropped, so different
  // spellings share one canonical text. The invite token and the login proof are hidden when
  // redacted, while the login id and the conversation ids stay readable.
  const Case cases[] = {
      {"BRINDLOW://invite/" + kToken16, "brindlow://invite/" + kToken16, "brindlow://invite/<redacted>"},
      {"brindlow://invite/" + kToken16 + "/", "brindlow://invite/" + kToken16,
       "brindlow://invite/<redacted>"},
      {"brindlow://c/W1/Conv_2/m-3", "brindlow://c/W1/Conv_2/m-3", "brindlow://c/W1/Conv_2/m-3"},
      {"brindlow://c/w/c", "brindlow://c/w/c", "brindlow://c/w/c"},
      {"brindlow://login/abcd/" + kProof32, "brindlow://login/abcd/" + kProof32,
       "brindlow://login/abcd/<redacted>"},
  };
  for (const auto& c : cases) {
    const auto link = parse_deep_link(c.input);
    // A failed assertion ends the test here, before the link is dereferenced below.
    ASSERT_TRUE(link) << c.input << " -> " << to_string(link.error());
    EXPECT_EQ(canonical(*link), c.canonical);
    EXPECT_EQ(redacted(*link), c.redacted);
  }
  EXPECT_EQ(std::get<ConversationLink>(*parse_deep_link("brindlow://c/w/c/m")).message_id, "m");
  EXPECT_EQ(std::get<ConversationLink>(*parse_deep_link("brindlow://c/w/c")).message_id, std::nullopt);
}

TEST(ParseDeepLink, ReportsTheFirstFailingCheck) {
  // An input with several faults reports the earliest check. The second one has an id that is too
  // long, but its 515 bytes already make it TooLong. Unlike the scheme, the host is
  // case-sensitive, so Invite is BadHost. Login ids have their own length range: 3 and 33
  // characters are refused.
  const std::pair<std::string, DeepLinkError> cases[] = {
      {"", DeepLinkError::Empty},
      {"brindlow://c/w/" + std::string(500, 'a'), DeepLinkError::TooLong},
      {"brindlow://invite/abc def", DeepLinkError::BadBytes},
      {"brindlow://c/w/c\x01", DeepLinkError::BadBytes},
      {"brindlow://c/w/\xC3\xA9", DeepLinkError::BadBytes},
      {"brindlowx://invite/" + kToken16, DeepLinkError::BadScheme},
      {"https://invite/" + kToken16, DeepLinkError::BadScheme},
      {"brindlow:invite/" + kToken16, DeepLinkError::BadScheme},
      {"brindlow://c/w/c%20", DeepLinkError::BadChars},
      {"brindlow://c/w/c?x", DeepLinkError::BadChars},
      {"brindlow://", DeepLinkError::BadShape},
      {"brindlow://invite//" + kToken16, DeepLinkError::BadShape},
      {"brindlow://invite/" + kToken16 + "//", DeepLinkError::BadShape},
      {"brindlow://c/w", DeepLinkError::BadShape},
      {"brindlow://c/w/c/m/x", DeepLinkError::BadShape},
      {"brindlow://login/abcd", DeepLinkError::BadShape},
      {"brindlow://Invite/" + kToken16, DeepLinkError::BadHost},
      {"brindlow://join/x", DeepLinkError::BadHost},
      {"brindlow://invite/" + std::string(15, 't'), DeepLinkError::BadToken},
      {"brindlow://invite/" + std::string(129, 't'), DeepLinkError::BadToken},
      {"brindlow://c/w/" + std::string(65, 'c'), DeepLinkError::BadId},
      {"brindlow://login/abc/" + kProof32, DeepLinkError::BadId},
      {"brindlow://login/" + std::string(33, 'u') + "/" + kProof32, DeepLinkError::BadId},
      {"brindlow://login/abcd/" + std::string(31, 'p'), DeepLinkError::BadToken},
  };
  for (const auto& [input, expected] : cases) {
    const auto link = parse_deep_link(input);
    ASSERT_FALSE(link) << input;
    EXPECT_EQ(link.error(), expected) << input << " gave " << to_string(link.error());
  }
  // 512 bytes is the largest accepted text.
  const std::string at_limit = "brindlow://c/w/" + std::string(512 - 15 - 2, 'c') + "/m";
  // The prefix has 15 bytes, the id 495 and the ending 2, together 512. The length check passes
  // and the id is what fails; one more byte turns the error into TooLong.
  EXPECT_EQ(parse_deep_link(at_limit).error(), DeepLinkError::BadId);
  EXPECT_EQ(parse_deep_link(at_limit + "x").error(), DeepLinkError::TooLong);
}

// The same fill character gives an equal link, which the gate treats as a repeat.
DeepLink invite(char fill) {
  return InviteLink{std::string(16, fill)};
}

TEST(DeepLinkGate, SuppressesDuplicatesWithinTheWindowOnly) {
  DeepLinkGate gate;
  gate.mark_ready();
  EXPECT_EQ(gate.offer(invite('a'), 1000), Offer::Deliver);
  // Only 1999 ms have passed since the first offer, so this is still inside the window.
  EXPECT_EQ(gate.offer(invite('a'), 2999), Offer::Duplicate);
  EXPECT_EQ(gate.offer(invite('b'), 2999), Offer::Deliver);
  // The suppressed offer at 2999 did not restart the window; otherwise this one, 501 ms later,
  // would be a duplicate too.
  EXPECT_EQ(gate.offer(invite('a'), 3500), Offer::Deliver);  // 2.5 s after the first
  // A clock that goes backwards treats older entries as fresh.
  EXPECT_EQ(gate.offer(invite('a'), 100), Offer::Duplicate);
  // An absent message id equals only an absent one.
  EXPECT_EQ(gate.offer(ConversationLink{"w", "c", std::nullopt}, 5000), Offer::Deliver);
  EXPECT_EQ(gate.offer(ConversationLink{"w", "c", "m"}, 5000), Offer::Deliver);
  EXPECT_EQ(gate.offer(ConversationLink{"w", "c", std::nullopt}, 5001), Offer::Duplicate);
}

TEST(DeepLinkGate, RecentListKeepsTheNewest64) {
  DeepLinkGate gate;
  gate.mark_ready();
  // All offers carry time 0, so the next check, at time 1, can only be delivered because the list
  // has dropped its oldest entry, not because the window ran out.
  for (int i = 0; i < 65; ++i) gate.offer(ConversationLink{"w", std::to_string(i), std::nullopt}, 0);
  EXPECT_EQ(gate.offer(ConversationLink{"w", "0", std::nullopt}, 1), Offer::Deliver);  // pushed out
  EXPECT_EQ(gate.offer(ConversationLink{"w", "64", std::nullopt}, 1), Offer::Duplicate);
}

TEST(DeepLinkGate, HoldsTheNewestEightUntilReadyThenDeliversAtOnce) {
  DeepLinkGate gate;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(gate.offer(ConversationLink{"w", std::to_string(i), std::nullopt}, i * 10), Offer::Held);
  // Ten offers meet room for eight, so ids 0 and 1 are dropped and the drained list starts at id
  // 2.
  EXPECT_EQ(gate.dropped(), 2u);
  const auto drained = gate.mark_ready();
  ASSERT_EQ(drained.size(), 8u);
  for (std::size_t i = 0; i < drained.size(); ++i)
    EXPECT_EQ(std::get<ConversationLink>(drained[i]).conversation_id, std::to_string(i + 2));
  // Held links are handed over once; a second call has nothing left to return.
  EXPECT_TRUE(gate.mark_ready().empty());
  EXPECT_EQ(gate.offer(invite('z'), 500), Offer::Deliver);
}

TEST(DeepLinkIntake, LogsKindAndLengthButNeverTheText) {
  DeepLinkGate gate;
  const auto malformed = intake(gate, "brindlow://invite/secret token", 0);
  EXPECT_FALSE(malformed.link);
  // The log gives the error and the byte count, 18 for the prefix and 12 for the rest, and no part
  // of the text.
  EXPECT_EQ(malformed.log_line, "ignored a malformed deep link (BadBytes, 30 bytes)");

  const std::string text = "brindlow://invite/" + kToken16;
  EXPECT_EQ(intake(gate, text, 0).log_line,
            "deeplink held until the page is ready brindlow://invite/<redacted>");
  // A link that is merely held already counts as recent, so its repeat is a duplicate even before
  // the page is ready.
  EXPECT_EQ(intake(gate, text, 10).log_line, "deeplink ignored (duplicate) brindlow://invite/<redacted>");
  gate.mark_ready();
  const auto delivered = intake(gate, "brindlow://c/w/c", 20);
  EXPECT_EQ(delivered.offer, Offer::Deliver);
  // The delivery line is built by a separate call from the returned link.
  EXPECT_EQ(delivered_log_line(*delivered.link), "deeplink delivered brindlow://c/w/c");
}

}  // namespace
}  // namespace core
