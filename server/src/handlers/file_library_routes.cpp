// The files page: every file attached to a message the caller may see, and deleting one (its author or
// a workspace admin), which takes it off the message and removes the stored file once nothing lists it.
#include <filesystem>
#include <map>

#include "server/app/validate.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::size_t kMaxMessagesListed = 2000;

// Storage keys are server-chosen [a-z0-9_]; nothing else may reach a file path.
bool valid_storage_key(const std::string& key) {
  return key.size() > 2 && key.size() <= 40 &&
         key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

}  // namespace

void add_file_library_routes(Router& r, Services& s) {
  r.add("GET", "/api/files", Access::Viewer, [&s](Call& c) {
    const auto& id = c.member();
    std::map<std::string, Conversation> conversations;
    std::map<std::string, std::string> other_member;
    std::map<std::string, MemberLabel> authors;
    json files = json::array();
    for (const auto& m :
         s.file_library.visible_messages_with_files(id.workspace_id, id.member_id, kMaxMessagesListed)) {
      auto list = json::parse(m.attachments_json, nullptr, false);
      if (!list.is_array()) continue;
      if (!conversations.contains(m.conversation_id)) {
        auto conv = s.conversations.find(m.conversation_id);
        if (!conv) continue;  // deleted since the list was read
        conversations.emplace(m.conversation_id, std::move(*conv));
        for (const auto& member : s.conversations.member_ids(m.conversation_id))
          if (member != id.member_id) {
            other_member[m.conversation_id] = member;
            break;
          }
      }
      if (!authors.contains(m.member_id)) authors[m.member_id] = member_label(s, m.member_id);
      const auto& conv = conversations.at(m.conversation_id);
      const auto& author = authors.at(m.member_id);
      for (const auto& a : list) {
        if (!a.is_object()) continue;
        auto key = a.value("key", "");
        bool exists = valid_storage_key(key) && std::filesystem::exists(s.uploads_dir() + "/" + key);
        json f = {{"key", key},
                  {"name", a.value("name", "")},
                  {"contentType", a.value("contentType", "application/octet-stream")},
                  {"size", a.value("size", 0)},
                  {"url", a.value("url", "")},
                  {"exists", exists},
                  {"source", "message"},
                  {"messageId", m.message_id},
                  {"conversationId", conv.id},
                  {"conversationKind", conv.kind},
                  {"conversationName", conv.name ? json(*conv.name) : json(nullptr)},
                  {"author",
                   {{"kind", author.kind.empty() ? "user" : author.kind},
                    {"name", author.name},
                    {"handle", author.handle}}},
                  {"ts", iso8601(m.ts)}};
        if (conv.kind == "dm" && other_member.contains(conv.id))
          f["conversationOtherMemberId"] = other_member.at(conv.id);
        files.push_back(std::move(f));
      }
    }
    return Response::json_body({{"files", files}});
  });

  r.add("POST", "/api/files/delete", Access::User, [&s](Call& c) {
    const auto& id = c.member();
    auto body = c.body();
    auto key = text_field(body, "key", 40);
    auto source = text_field(body, "source", 20);
    auto target = text_field(body, "id", 64);
    if (!valid_storage_key(key)) throw ApiError(400, "validation", {{"field", "key"}});
    // Task comments keep no files on this server yet.
    if (source != "message") throw ApiError(404, "not_found");
    auto [m, conv] = visible_message(s, id, target);
    if (m.member_id != id.member_id && id.role != "admin") throw ApiError(403, "unauthorized");
    auto tx = s.db.transaction();
    if (!s.file_library.detach(m.id, key)) throw ApiError(404, "not_found");
    // The stored file belongs to its uploader: anyone else (a workspace admin aside) only takes it off
    // their own message.
    auto up = s.uploads.find(key);
    bool owner = up && (up->uploader_user_id == id.user_id || id.role == "admin");
    bool last = owner && !s.file_library.referenced(key);
    if (last) s.file_library.forget_upload(key);
    tx.commit();
    // The file goes only after the database no longer lists it, so a failure never leaves a dangling row.
    if (last) {
      std::error_code ec;
      std::filesystem::remove(s.uploads_dir() + "/" + key, ec);
    }
    return Response::no_content();
  });
}

}  // namespace brindlow::server
