// Uploads and media. Files live under <data>/uploads named by a random key the server chose; no
// name or path from the client ever reaches the file system.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/app/validate.hpp"
#include "server/handlers/conversation_access.hpp"
#include "server/handlers/routes.hpp"
#include "server/http/multipart.hpp"
#include "server/util/crypto.hpp"
#include "server/util/time.hpp"

namespace brindlow::server {
namespace {

constexpr std::int64_t kWorkspaceQuota = 2LL * 1024 * 1024 * 1024;
// An account may start many workspaces: its uploads across all of them have a quota of their own.
constexpr std::int64_t kAccountQuota = 4LL * 1024 * 1024 * 1024;
// Uploads no message carried this long after they were made are collected when their uploader next
// uploads; a few at a time, so that one upload never pays for many.
constexpr std::int64_t kUnpostedKeepMs = 24LL * 60 * 60 * 1000;
constexpr std::size_t kCollectedPerUpload = 10;

void remove_stored_file(Services& s, const std::string& key) {
  std::error_code ec;
  std::filesystem::remove(s.uploads_dir() + "/" + key, ec);
}

void collect_unposted(Services& s, const std::string& user_id) {
  for (const auto& key : s.uploads.unattached_of(user_id, now_ms() - kUnpostedKeepMs, kCollectedPerUpload)) {
    auto tx = s.db.transaction();
    // A message may carry it without the mark (one posted by another path): then it is kept for good.
    bool carried = s.file_library.referenced(key);
    if (carried)
      s.uploads.mark_attached({key});
    else
      s.file_library.forget_upload(key);
    tx.commit();
    if (!carried) remove_stored_file(s, key);
  }
}

// A read-only view of a spooled upload: the kernel pages the bytes in from the file as they are read,
// so a large body is never copied into the server's own memory.
class MappedBody {
 public:
  explicit MappedBody(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return;
    data_ = static_cast<const char*>(p);
    size_ = static_cast<std::size_t>(st.st_size);
  }
  ~MappedBody() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  MappedBody(const MappedBody&) = delete;
  MappedBody& operator=(const MappedBody&) = delete;
  std::string_view view() const { return {data_ ? data_ : "", size_}; }

 private:
  int fd_ = -1;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A display name: the last path component, no control characters, at most 200 characters.
std::string clean_file_name(std::string name) {
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Controls, and marks that reorder or hide text ("\u202etxt.exe" shows as "exe.txt"), are dropped.
  std::string out;
  for (char32_t cp : utf8_code_points(name).value_or(U"")) {
    bool hidden = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
                  (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
    if (!hidden) append_utf8(out, cp);
  }
  out = trim(out);
  while (utf8_length(out) > 200) out.pop_back();
  while (!out.empty() && !valid_utf8(out)) out.pop_back();
  return out.empty() ? "file" : out;
}

std::string clean_content_type(const std::string& raw) {
  auto t = trim(raw.substr(0, raw.find(';')));
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto slash = t.find('/');
  bool ok = slash != std::string::npos && slash > 0 && slash + 1 < t.size() && t.size() <= 100 &&
            t.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789/.+-_") == std::string::npos;
  return ok ? t : "application/octet-stream";
}

std::optional<std::pair<std::int64_t, std::int64_t>> image_size(std::string_view d) {
  auto u8 = [&](std::size_t i) { return static_cast<std::int64_t>(static_cast<unsigned char>(d[i])); };
  if (d.size() >= 24 && d.substr(0, 8) == "\x89PNG\r\n\x1a\n")
    return std::pair{(u8(16) << 24) | (u8(17) << 16) | (u8(18) << 8) | u8(19),
                     (u8(20) << 24) | (u8(21) << 16) | (u8(22) << 8) | u8(23)};
  if (d.size() >= 10 && (d.substr(0, 6) == "GIF87a" || d.substr(0, 6) == "GIF89a"))
    return std::pair{u8(6) | (u8(7) << 8), u8(8) | (u8(9) << 8)};
  if (d.size() >= 4 && u8(0) == 0xFF && u8(1) == 0xD8) {
    std::size_t i = 2;
    while (i + 9 < d.size()) {
      if (u8(i) != 0xFF) return std::nullopt;
      auto marker = u8(i + 1);
      auto len = (u8(i + 2) << 8) | u8(i + 3);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return std::pair{(u8(i + 7) << 8) | u8(i + 8), (u8(i + 5) << 8) | u8(i + 6)};
      i += 2 + static_cast<std::size_t>(len);
    }
  }
  return std::nullopt;
}

bool valid_key(const std::string& key) {
  return key.size() > 2 && key.size() <= 40 &&
         key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
}

// Types a browser may render inline; anything else downloads, so an uploaded page cannot run here.
bool inline_safe(const std::string& type) {
  return type == "image/png" || type == "image/jpeg" || type == "image/gif" || type == "image/webp" ||
         type == "video/mp4" || type == "video/webm" || type == "audio/mpeg" || type == "audio/ogg" ||
         type == "audio/wav" || type == "application/pdf" || type == "text/plain";
}

}  // namespace

bool may_read_upload(Services& s, const Upload& up, const std::string& user_id, bool spectator,
                     const std::string& workspace_id) {
  if (workspace_id != up.workspace_id) return false;
  if (!spectator && user_id == up.uploader_user_id) return true;
  std::string member_id;
  if (!spectator) {
    auto member = s.workspaces.member_of_user(up.workspace_id, user_id);
    if (!member) return false;
    member_id = member->id;
  }
  // A card's deliverable is for the whole team, like the card.
  if (s.tasks.carries_upload(up.workspace_id, up.key)) return true;
  for (const auto& conversation : s.uploads.conversations_attaching(up.key))
    if (s.conversations.can_view(conversation, up.workspace_id, member_id)) return true;
  return false;
}

namespace {

Response serve_upload(Services& s, Call& c) {
  auto key = c.param("key");
  if (!valid_key(key)) throw ApiError(404, "not_found");
  auto up = s.uploads.find(key);
  if (!up) throw ApiError(404, "not_found");
  // Media elements cannot send a bearer header: the cookie session or a file token ("ft") admits them.
  bool allowed = false;
  if (c.who) {
    allowed = may_read_upload(s, *up, c.who->user_id, c.who->spectator,
                              c.who->spectator ? c.who->workspace_id : up->workspace_id);
  } else if (auto ft = c.req.query_param("ft")) {
    if (auto grant = s.tickets.check("file", *ft))
      allowed = may_read_upload(s, *up, grant->user_id, grant->user_id.empty(),
                                grant->user_id.empty() ? grant->workspace_id : up->workspace_id);
  } else {
    throw ApiError(401, "unauthenticated");
  }
  if (!allowed) throw ApiError(404, "not_found");
  auto path = s.uploads_dir() + "/" + key;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw ApiError(404, "not_found");
  // Sent from the file as the reader takes it: a slow reader holds a file handle, not the file's bytes.
  Response resp;
  resp.content_type = up->content_type;
  resp.file_path = std::move(path);
  resp.with_header("X-Content-Type-Options", "nosniff");
  resp.with_header("Content-Security-Policy",
                   "sandbox; default-src 'none'; img-src 'self'; media-src 'self'");
  resp.with_header("Cache-Control", "private, max-age=3600");
  std::string disposition = inline_safe(up->content_type) ? "inline" : "attachment";
  resp.with_header("Content-Disposition", disposition + "; filename*=UTF-8''" + percent_encode(up->name));
  return resp;
}

}  // namespace

void discard_uploads(Services& s, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    s.file_library.forget_upload(key);
    remove_stored_file(s, key);
  }
}

Upload store_generated_file(Services& s, const std::string& workspace_id, const std::string& uploader_user_id,
                            const std::string& name, const std::string& content_type,
                            const std::string& data) {
  Upload up;
  up.key = random_id("f_", 24);
  up.workspace_id = workspace_id;
  up.uploader_user_id = uploader_user_id;
  up.name = clean_file_name(name);
  up.content_type = content_type;
  up.size = static_cast<std::int64_t>(data.size());
  {
    std::ofstream out(s.uploads_dir() + "/" + up.key, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      remove_stored_file(s, up.key);
      throw std::runtime_error("cannot write generated file");
    }
  }
  s.uploads.insert(up);
  s.uploads.mark_attached({up.key});
  return up;
}

Upload receive_upload(Services& s, const Identity& id, const Request& req) {
  require_allowance(s.write_limits.uploads, id.user_id);
  auto content_type = req.header("content-type");
  if (content_type.rfind("multipart/form-data", 0) != 0)
    throw ApiError(400, "validation", {{"field", "file"}});
  auto boundary = header_param(content_type, "boundary");
  if (boundary.empty() || boundary.size() > 200) throw ApiError(400, "validation", {{"field", "file"}});
  std::optional<MappedBody> spooled;
  if (req.spooled_body) spooled.emplace(req.spooled_body->path);
  auto part = find_part(spooled ? spooled->view() : std::string_view(req.body), boundary, "file");
  if (!part) throw ApiError(400, "validation", {{"field", "file"}});
  if (part->data.size() > s.settings.upload_limit)
    throw ApiError(413, "file_too_large", {{"limitBytes", s.settings.upload_limit}});
  collect_unposted(s, id.user_id);
  Upload up;
  up.key = random_id("f_", 24);
  up.workspace_id = id.workspace_id;
  up.uploader_user_id = id.user_id;
  up.name = clean_file_name(part->filename);
  up.content_type = clean_content_type(part->content_type);
  up.size = static_cast<std::int64_t>(part->data.size());
  if (up.content_type.rfind("image/", 0) == 0) {
    if (auto dims = image_size(part->data)) {
      up.width = dims->first;
      up.height = dims->second;
    }
  }
  auto path = s.uploads_dir() + "/" + up.key;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(part->data.data(), static_cast<std::streamsize>(part->data.size()));
    if (!out) {
      remove_stored_file(s, up.key);
      throw std::runtime_error("cannot write upload");
    }
  }
  {
    // The quotas are checked and the upload counted in one transaction: two uploads at once cannot
    // both fit in the last of the room.
    auto tx = s.db.transaction();
    bool over = s.uploads.bytes_used(id.workspace_id) + up.size > kWorkspaceQuota ||
                s.uploads.bytes_used_by(id.user_id) + up.size > kAccountQuota;
    if (!over) {
      s.uploads.insert(up);
      tx.commit();
    }
    if (over) {
      remove_stored_file(s, up.key);
      throw ApiError(413, "storage_quota_exceeded");
    }
  }
  return up;
}

void add_file_routes(Router& r, Services& s) {
  r.add("POST", "/api/uploads", Access::User, [&s](Call& c) {
    auto up = receive_upload(s, c.member(), c.req);
    json rec = {{"key", up.key},
                {"name", up.name},
                {"contentType", up.content_type},
                {"size", up.size},
                {"url", "/api/files/" + up.key + "/" + percent_encode(up.name)}};
    if (up.width) rec["width"] = *up.width;
    if (up.height) rec["height"] = *up.height;
    return Response::json_body(rec, 201);
  });

  r.add("GET", "/api/files/{key}/{name}", Access::Public, [&s](Call& c) { return serve_upload(s, c); });
  r.add("GET", "/api/files/{key}", Access::Public, [&s](Call& c) { return serve_upload(s, c); });
}

}  // namespace brindlow::server
