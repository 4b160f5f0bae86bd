#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

struct User {
  std::string id;
  std::string email;
  std::string name;
  std::string handle;
  std::optional<std::string> password_hash;
  bool email_verified = false;
  std::optional<std::string> ui_language;
  std::optional<std::string> avatar_url;
  std::optional<std::string> status_emoji;
  std::optional<std::string> status_text;
  std::optional<std::int64_t> status_expires_at;
  std::optional<std::string> current_workspace_id;
  bool is_operator = false;
  std::int64_t created_at = 0;
};

struct Session {
  std::string id;
  std::optional<std::string> user_id;                 // absent for a spectator session
  std::optional<std::string> spectator_workspace_id;  // the workspace a spectator watches
  std::int64_t expires_at = 0;
  // The team this session works in; absent until the session first picks one (the user's default then).
  std::optional<std::string> current_workspace_id;
};

// Profile fields a user may change; absent members stay as they are.
struct ProfileChange {
  std::optional<std::string> name;
  std::optional<std::string> handle;
  std::optional<std::string> email;  // a new address is unverified until its link is followed
};

// A status as stored: all three absent means none.
struct UserStatus {
  std::optional<std::string> emoji;
  std::optional<std::string> text;
  std::optional<std::int64_t> expires_at;
};

struct Avatar {
  std::string key;
  std::string user_id;
  std::string content_type;
  std::int64_t size = 0;
};

struct NewSession {
  Session session;
  std::string token;  // handed to the client once; only its hash is stored
};

// Users, their sessions and their one-time mail tokens (password reset, email verification).
class AccountStore {
 public:
  explicit AccountStore(Database& db) : db_(db) {}

  User create_user(const std::string& email, const std::string& name, const std::string& handle,
                   const std::optional<std::string>& password_hash, bool email_verified);
  std::optional<User> find(const std::string& id);
  std::optional<User> find_by_email(const std::string& email);
  bool handle_taken(const std::string& handle);
  void set_language(const std::string& user_id, const std::optional<std::string>& language);
  // The team new sessions of the user start in.
  void set_current_workspace(const std::string& user_id, const std::optional<std::string>& workspace_id);
  // The team one session works in (switching in one window leaves the others where they are).
  void set_session_workspace(const std::string& session_id, const std::optional<std::string>& workspace_id);
  void update_profile(const std::string& user_id, const ProfileChange& change);
  void set_status(const std::string& user_id, const UserStatus& status);
  void set_avatar_url(const std::string& user_id, const std::optional<std::string>& url);
  void delete_user(const std::string& user_id);

  void insert_avatar(const Avatar& avatar);
  std::optional<Avatar> find_avatar(const std::string& key);
  // Forgets every photo of the user but `keep`; returns the keys forgotten (their files go next).
  std::vector<std::string> forget_avatars(const std::string& user_id, const std::string& keep = {});
  void set_password_hash(const std::string& user_id, const std::string& hash);
  void set_email_verified(const std::string& user_id);
  void set_operator(const std::string& user_id, bool on);

  NewSession create_session(const std::optional<std::string>& user_id,
                            const std::optional<std::string>& spectator_workspace_id, std::int64_t ttl_ms);
  std::optional<Session> find_session(const std::string& token);
  std::optional<Session> find_session_by_id(const std::string& session_id);
  void delete_session(const std::string& session_id);
  // Ends every session of a user except `keep` (a password reset signs out everywhere else).
  std::vector<std::string> delete_sessions_of(const std::string& user_id, const std::string& keep = {});

  std::string create_mail_token(const std::string& purpose, const std::string& user_id, std::int64_t ttl_ms);
  // Marks the token used and returns its user when it is valid, unused and unexpired.
  std::optional<std::string> consume_mail_token(const std::string& purpose, const std::string& token);

 private:
  Database& db_;
};

}  // namespace brindlow::server
