#include "core/deeplink.hpp"

#include <algorithm>

namespace core {
namespace {

// Percent signs, dots, "?" and "#" are not included, so escapes, queries and fragments are refused
// as BadChars and nothing needs decoding.
bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Segments contain only id characters by the time they are checked, so only the length remains.
bool length_in(std::string_view segment, std::size_t min, std::size_t max) {
  return segment.size() >= min && segment.size() <= max;
}

// Joins several lambdas into one callable for std::visit. With no catch-all lambda, a new link
// type fails to compile until each visit handles it.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string_view to_string(DeepLinkError error) {
  switch (error) {
    case DeepLinkError::Empty:
      return "Empty";
    case DeepLinkError::TooLong:
      return "TooLong";
    case DeepLinkError::BadBytes:
      return "BadBytes";
    case DeepLinkError::BadScheme:
      return "BadScheme";
    case DeepLinkError::BadChars:
      return "BadChars";
    case DeepLinkError::BadShape:
      return "BadShape";
    case DeepLinkError::BadHost:
      return "BadHost";
    case DeepLinkError::BadToken:
      return "BadToken";
    case DeepLinkError::BadId:
      return "BadId";
  }
  return "Unknown";
}

std::expected<DeepLink, DeepLinkError> parse_deep_link(std::string_view text) {
  if (text.empty()) return std::unexpected(DeepLinkError::Empty);
  if (text.size() > kMaxDeepLinkBytes) return std::unexpected(DeepLinkError::TooLong);
  // Printable ASCII without the space. Bytes from 0x80 up fail either way: they are negative where
  // char is signed and above 0x7E where it is not.
  if (!std::ranges::all_of(text, [](char c) { return c >= 0x21 && c <= 0x7E; }))
    return std::unexpected(DeepLinkError::BadBytes);

  constexpr std::string_view scheme = "brindlow";
  const std::size_t separator = text.find("://");
  // A missing separator gives npos, which also differs from 8. Passing this test means the text
  // has at least 8 bytes for the loop below.
  if (separator != scheme.size()) return std::unexpected(DeepLinkError::BadScheme);
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != scheme[i]) return std::unexpected(DeepLinkError::BadScheme);
  }

  std::string_view rest = text.substr(separator + 3);
  if (!std::ranges::all_of(rest, [](char c) { return is_id_char(c) || c == '/'; }))
    return std::unexpected(DeepLinkError::BadChars);
  // One trailing slash is forgiven. "c/a/b//" still ends in a slash after this and fails below
  // with BadShape.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  std::vector<std::string_view> segments;
  while (true) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    // Refuses a link with nothing after "://", a leading slash and a doubled slash.
    if (segments.back().empty()) return std::unexpected(DeepLinkError::BadShape);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  const std::string_view host = segments.front();
  if (host == "invite") {
    // Segment counts include the host, so this means the host and one token.
    if (segments.size() != 2) return std::unexpected(DeepLinkError::BadShape);
    if (!length_in(segments[1], 16, 128)) return std::unexpected(DeepLinkError::BadToken);
    return InviteLink{std::string(segments[1])};
  }
  if (host == "c") {
    if (segments.size() != 3 && segments.size() != 4) return std::unexpected(DeepLinkError::BadShape);
    for (std::size_t i = 1; i < segments.size(); ++i)
      if (!length_in(segments[i], 1, 64)) return std::unexpected(DeepLinkError::BadId);
    ConversationLink link{std::string(segments[1]), std::string(segments[2]), std::nullopt};
    if (segments.size() == 4) link.message_id = std::string(segments[3]);
    return link;
  }
  if (host == "login") {
    if (segments.size() != 3) return std::unexpected(DeepLinkError::BadShape);
    if (!length_in(segments[1], 4, 32)) return std::unexpected(DeepLinkError::BadId);
    if (!length_in(segments[2], 32, 128)) return std::unexpected(DeepLinkError::BadToken);
    return LoginLink{std::string(segments[1]), std::string(segments[2])};
  }
  return std::unexpected(DeepLinkError::BadHost);
}

std::string canonical(const DeepLink& link) {
  return std::visit(Overloaded{
                        [](const InviteLink& l) { return "brindlow://invite/" + l.token; },
                        [](const ConversationLink& l) {
                          std::string text = "brindlow://c/" + l.workspace_id + "/" + l.conversation_id;
                          if (l.message_id) text += "/" + *l.message_id;
                          return text;
                        },
                        [](const LoginLink& l) { return "brindlow://login/" + l.user_code + "/" + l.proof; },
                    },
                    link);
}

std::string redacted(const DeepLink& link) {
  return std::visit(Overloaded{
                        [](const InviteLink&) { return std::string("brindlow://invite/<redacted>"); },
                        [&](const ConversationLink&) { return canonical(link); },
                        [](const LoginLink& l) { return "brindlow://login/" + l.user_code + "/<redacted>"; },
                    },
                    link);
}

Offer DeepLinkGate::offer(const DeepLink& link, std::int64_t now_ms) {
  // A clock that went backwards gives a negative age, which counts as fresh.
  std::erase_if(recent_, [now_ms](const auto& entry) {
    return std::max<std::int64_t>(now_ms - entry.second, 0) >= kDuplicateWindowMs;
  });
  // Compares parsed links, so spellings that differ only in scheme case or a trailing slash count
  // as the same link.
  if (std::ranges::any_of(recent_, [&](const auto& entry) { return entry.first == link; }))
    return Offer::Duplicate;
  // Recorded before the ready test, so a repeat that arrives while the first is still held is not
  // held twice.
  recent_.emplace_back(link, now_ms);
  while (recent_.size() > kMaxRecent) recent_.pop_front();
  if (ready_) return Offer::Deliver;
  held_.push_back(link);
  // When the queue is full the oldest link gives way to the newest, and dropped_ counts the loss.
  while (held_.size() > kMaxHeld) {
    held_.pop_front();
    ++dropped_;
  }
  return Offer::Held;
}

// Returns the held links oldest first and keeps no copy, so the caller must deliver what it
// receives.
std::vector<DeepLink> DeepLinkGate::mark_ready() {
  ready_ = true;
  std::vector<DeepLink> drained(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
  return drained;
}

IntakeResult intake(DeepLinkGate& gate, std::string_view text, std::int64_t now_ms) {
  IntakeResult result;
  auto parsed = parse_deep_link(text);
  if (!parsed) {
    // Text that did not parse cannot be redacted, so only the error name and the size are logged.
    // offer and link are not assigned on this path.
    result.log_line = "ignored a malformed deep link (" + std::string(to_string(parsed.error())) + ", " +
                      std::to_string(text.size()) + " bytes)";
    return result;
  }
  result.offer = gate.offer(*parsed, now_ms);
  switch (*result.offer) {
    case Offer::Deliver:
      break;
    case Offer::Held:
      result.log_line = "deeplink held until the page is ready " + redacted(*parsed);
      break;
    case Offer::Duplicate:
      result.log_line = "deeplink ignored (duplicate) " + redacted(*parsed);
      break;
  }
  // Moved last because the log lines above still read it. Held and duplicate links are returned
  // too, so callers must check offer before acting on the link.
  result.link = std::move(*parsed);
  return result;
}

std::string delivered_log_line(const DeepLink& link) {
  return "deeplink delivered " + redacted(link);
}

}  // namespace core
