// A team's people: an admin changes their roles or removes them. The team is the one in the path, never
// the caller's current one, and the last admin can be neither demoted nor removed.
#include "server/app/validate.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {
namespace {

// The caller's own membership of the team in the path: a team they are not in does not exist for them.
Member admin_of(Services& s, const Call& c, const std::string& workspace_id) {
  auto self = s.workspaces.member_of_user(workspace_id, c.identity().user_id);
  if (!self) throw ApiError(404, "not_found");
  if (self->role != "admin") throw ApiError(403, "admin_only");
  return *self;
}

// The person the path names: their user id (what the member list shows) or their member id in this team.
Member person_in(Services& s, const std::string& workspace_id, const std::string& id) {
  std::optional<Member> m =
      id.rfind("m_", 0) == 0 ? s.workspaces.member(id) : s.workspaces.member_of_user(workspace_id, id);
  if (!m || m->workspace_id != workspace_id || m->kind != "user") throw ApiError(404, "member_not_found");
  return *m;
}

// Whether taking the admin role from `target` would leave the team without one. Runs inside the change's
// transaction after the team row is locked, so two admins demoting each other cannot both pass.
void keep_an_admin(Services& s, const Member& target) {
  if (target.role == "admin" && s.workspaces.human_admin_count(target.workspace_id) <= 1)
    throw ApiError(409, "last_admin");
}

}  // namespace

void announce_workspace_revoked(Services& s, const std::string& workspace_id, const std::string& member_id) {
  s.hub.publish(EventScope{workspace_id, "", {member_id}, false, true},
                {{"type", "membership.revoked"}, {"scope", "workspace"}, {"workspaceId", workspace_id}});
}

void add_member_routes(Router& r, Services& s) {
  r.add("PATCH", "/api/workspaces/{id}/members/{userId}", Access::User, [&s](Call& c) {
    auto ws = c.param("id");
    auto role = text_field(c.body(), "role", 10);
    auto tx = s.db.transaction();
    // The caller's own role is read under the lock too: an admin just demoted by another cannot act.
    s.workspaces.lock(ws);
    admin_of(s, c, ws);
    if (role != "admin" && role != "member" && role != "guest")
      throw ApiError(400, "validation", {{"field", "role"}});
    auto target = person_in(s, ws, c.param("userId"));
    if (role != "admin") keep_an_admin(s, target);
    s.workspaces.set_role(target.id, role);
    tx.commit();
    return Response::json_body({{"userId", target.user_id.value_or("")}, {"role", role}});
  });

  r.add("DELETE", "/api/workspaces/{id}/members/{userId}", Access::User, [&s](Call& c) {
    auto ws = c.param("id");
    auto tx = s.db.transaction();
    s.workspaces.lock(ws);
    admin_of(s, c, ws);
    auto target = person_in(s, ws, c.param("userId"));
    keep_an_admin(s, target);
    s.workspaces.remove_member(target.id);
    // Their open connections hear this last and then close, on whichever node they are.
    announce_workspace_revoked(s, ws, target.id);
    tx.commit();
    return Response::no_content();
  });
}

}  // namespace brindlow::server
