#pragma once
// brindlow:// links: one strict grammar, one canonical text (what the page receives) and one redacted
// text (what the log receives, never carrying an invite token or sign-in proof).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core {

// Every part is made of id characters: ASCII letters, digits, "-" and "_".
struct InviteLink {
  std::string token;
  bool operator==(const InviteLink&) const = default;
};
struct ConversationLink {
  std::string workspace_id;
  std::string conversation_id;
  std::optional<std::string> message_id;
  bool operator==(const ConversationLink&) const = default;
};
struct LoginLink {
  std::string user_code;
  std::string proof;
  bool operator==(const LoginLink&) const = default;
};
using DeepLink = std::variant<InviteLink, ConversationLink, LoginLink>;

// Logged by these exact names.
enum class DeepLinkError {
  Empty,
  TooLong,
  BadBytes,
  BadScheme,
  BadChars,
  BadShape,
  BadHost,
  BadToken,
  BadId
};
std::string_view to_string(DeepLinkError error);

inline constexpr std::size_t kMaxDeepLinkBytes = 512;

std::expected<DeepLink, DeepLinkError> parse_deep_link(std::string_view text);
// "brindlow://invite/<token>", "brindlow://c/<ws>/<conv>[/<msg>]", "brindlow://login/<code>/<proof>".
std::string canonical(const DeepLink& link);
// Canonical text with the invite token and the sign-in proof replaced by "<redacted>".
std::string redacted(const DeepLink& link);

// The answer of DeepLinkGate::offer.
enum class Offer { Deliver, Held, Duplicate };

// Suppresses the double deliveries OS activation produces and holds links until the page has its
// listeners. Not synchronised itself: the shell keeps it behind one mutex and emits events after
// releasing it. Times are milliseconds since shell start, passed in so tests need no clock.
class DeepLinkGate {
 public:
  static constexpr std::int64_t kDuplicateWindowMs = 2000;
  static constexpr std::size_t kMaxRecent = 64;
  static constexpr std::size_t kMaxHeld = 8;

  Offer offer(const DeepLink& link, std::int64_t now_ms);
  // Switches to ready for the rest of the process and hands back the held links in arrival order.
  // A second call returns nothing.
  std::vector<DeepLink> mark_ready();

  bool ready() const { return ready_; }
  // Held links discarded because more than kMaxHeld arrived before the page was ready.
  std::uint64_t dropped() const { return dropped_; }
  std::size_t held_count() const { return held_.size(); }

 private:
  std::deque<DeepLink> held_;
  std::deque<std::pair<DeepLink, std::int64_t>> recent_;
  std::uint64_t dropped_ = 0;
  bool ready_ = false;
};

// Why a link taken in by the shell was not delivered, and the log line for each case. The shell's intake
// logs the returned line (when any) and acts on `link`/`offer`.
struct IntakeResult {
  std::optional<DeepLink> link;  // set when the text parsed
  std::optional<Offer> offer;    // set when the text parsed
  std::string log_line;          // the diagnostic line for this intake ("" for Deliver: deliver() logs)
};
// parse + offer + the log text; the caller holds the gate's mutex.
IntakeResult intake(DeepLinkGate& gate, std::string_view text, std::int64_t now_ms);
// "deeplink delivered " + redacted(link).
std::string delivered_log_line(const DeepLink& link);

}  // namespace core
