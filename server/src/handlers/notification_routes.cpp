// The notification inbox: newest first, marked read one by one, by conversation or all at once. Events
// go to the owner's connections only.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

// An absent id is sent as null and stands for all of the member's notifications, as read-all uses
// it. The scope names just the caller's member id, which keeps the event from teammates.
void announce_read(Services& s, const Identity& id, const std::optional<std::string>& notification_id) {
  s.hub.publish(EventScope{id.workspace_id, "", {id.member_id}, false, true},
                {{"type", "notification.read"},
                 {"notificationId", notification_id ? json(*notification_id) : json(nullptr)}});
}

}  // namespace

void add_notification_routes(Router& r, Services& s) {
  r.add("GET", "/api/notifications", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto limit = integer_query(c.req, "limit", 1, 100, 30);
    auto before = c.req.query_param("before");
    // An empty "before" counts as no cursor and gives the first page, while one that does not
    // parse is refused here and never reaches the store.
    if (before && !before->empty() && !NotificationStore::parse_cursor(*before))
      throw ApiError(400, "validation", {{"field", "before"}});
    auto page = s.notifications.page(id.member_id, static_cast<std::size_t>(limit),
                                     before && !before->empty() ? before : std::nullopt);
    json list = json::array();
    for (const auto& n : page.items) list.push_back(notification_json(n));
    // To read on, a client sends nextBefore back as "before"; it is null when the page gave no
    // cursor.
    return Response::json_body({{"notifications", list},
                                {"hasMore", page.has_more},
                                {"nextBefore", page.next_before ? json(*page.next_before) : json(nullptr)}});
  });

  // Registered before "/{id}/read" would matter: the router tells them apart by segment count anyway.
  r.add("POST", "/api/notifications/read-all", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto tx = s.db.transaction();
    // The event goes out only if at least one notification changed, so a second read-all answers
    // 204 without waking the member's other connections.
    if (s.notifications.mark_all_read(id.member_id, now_ms()) > 0) announce_read(s, id, std::nullopt);
    tx.commit();
    return Response::no_content();
  });

  r.add("POST", "/api/notifications/read-by-conversation", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto conversation_id = text_field(c.body(), "conversationId", 64);
    auto tx = s.db.transaction();
    // One event for each id the store returns: three ids make three events, and none at all still
    // ends in 204.
    for (const auto& n : s.notifications.mark_conversation_read(id.member_id, conversation_id, now_ms()))
      announce_read(s, id, n);
    tx.commit();
    return Response::no_content();
  });

  r.add("POST", "/api/notifications/{id}/read", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto n = s.notifications.find(c.param("id"));
    // Someone else's notification does not exist for the caller.
    if (!n || n->member_id != id.member_id) throw ApiError(404, "not_found");
    auto tx = s.db.transaction();
    // Marking one that is already read changes nothing, so no event follows, but the answer is the
    // same 204.
    if (s.notifications.mark_read(n->id, id.member_id, now_ms())) announce_read(s, id, n->id);
    tx.commit();
    return Response::no_content();
  });
}

}  // namespace brindlow::server
