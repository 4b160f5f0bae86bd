// Message search over the full-text index: ranked, and never a match the caller may not see.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// Both limits apply to the trimmed query and count characters, not bytes.
constexpr std::size_t kMinQueryChars = 3;
constexpr std::size_t kMaxQueryChars = 200;

// Gives null when the conversation is no longer found; the hit is then still listed, with a null
// conversation.
json conversation_ref(Services& s, const Identity& id, const std::string& conversation_id) {
  auto conv = s.conversations.find(conversation_id);
  if (!conv) return nullptr;
  json j = {{"id", conv->id}, {"kind", conv->kind}, {"name", conv->name ? json(*conv->name) : json(nullptr)}};
  // A dm carries no other label for the caller than its partner, so the first member who is not
  // the caller is named.
  if (conv->kind == "dm")
    for (const auto& m : s.conversations.member_ids(conv->id))
      if (m != id.member_id) {
        j["otherMemberId"] = m;  // absent for the note to self
        break;
      }
  return j;
}

}  // namespace

void add_search_routes(Router& r, Services& s) {
  r.add(
      "GET", "/api/search", Access::Viewer,
      [&s](Call& c) {
        const auto& id = c.member();
        auto q = trim(c.req.query_param("q").value_or(""));
        auto limit = integer_query(c.req, "limit", 1, 50, 12);
        // The encoding is checked first, so the length is only taken of valid text. 200 characters
        // pass, 201 are refused.
        if (!valid_utf8(q) || utf8_length(q) > kMaxQueryChars)
          throw ApiError(400, "validation", {{"field", "q"}});
        json matches = json::array();
        // A query still being typed is no error: "ab" gets an empty list and the search engine is
        // not asked.
        if (utf8_length(q) < kMinQueryChars) return Response::json_body({{"matches", matches}});
        // Lookups are kept for this one request, so 50 hits by one author in one conversation cost
        // one lookup of each.
        std::map<std::string, json> conversations;
        std::map<std::string, json> authors;
        std::vector<SearchHit> hits;
        // Only the search itself is inside the try, so a timeout in the later lookups is not
        // reported as a query that is too broad.
        try {
          hits = s.search.search(id.workspace_id, id.member_id, q, static_cast<std::size_t>(limit));
        } catch (const DbTimeout&) {
          // Words so common or so short that matching them all would take the engine too long.
          throw ApiError(422, "query_too_broad");
        }
        // Matches are added in the order of the hits, which keeps the ranking.
        for (const auto& hit : hits) {
          if (!conversations.contains(hit.conversation_id))
            conversations[hit.conversation_id] = conversation_ref(s, id, hit.conversation_id);
          if (!authors.contains(hit.member_id)) {
            auto label = member_label(s, hit.member_id);
            authors[hit.member_id] = {{"name", label.name}, {"handle", label.handle}};
          }
          matches.push_back({{"id", hit.message_id},
                             {"ts", iso8601(hit.ts)},
                             {"bodyMd", hit.excerpt},
                             {"author", authors[hit.member_id]},
                             {"conversation", conversations[hit.conversation_id]}});
        }
        return Response::json_body({{"matches", matches}});
      },
      Work::Search);
}

}  // namespace brindlow::server
