// SQLite in WAL mode: the embedded default, one file in the data directory.
#include <sqlite3.h>

#include <chrono>

#include "connections.hpp"

namespace brindlow::server {
namespace {

// Extended codes keep the primary code in their low byte, so masking catches each kind of
// constraint failure: a unique violation is 2067 (0x813), and 0x813 & 0xff is 0x13, or 19, which
// is SQLITE_CONSTRAINT.
bool is_constraint_code(int code) {
  return (code & 0xff) == SQLITE_CONSTRAINT;
}

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw DbError(what + ": " + sqlite3_errmsg(db), is_constraint_code(sqlite3_extended_errcode(db)));
}

// Finalizes the statement on each way out of exec and query, including an exception thrown by a
// row callback.
struct StatementGuard {
  sqlite3_stmt* stmt;
  ~StatementGuard() { sqlite3_finalize(stmt); }
};

// Borrows the statement and reads whichever row it stands on, so one object serves a whole result.
// Values must be read before the next step.
class SqliteRow final : public RowSource {
 public:
  explicit SqliteRow(sqlite3_stmt* stmt) : stmt_(stmt) {}
  bool is_null(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string text(int column) const override {
    // The text call comes first because it may convert the value to UTF-8; the byte count asked
    // for afterwards then matches the converted form. NULL comes back as an empty string.
    auto p = sqlite3_column_text(stmt_, column);
    if (!p) return {};
    return std::string(reinterpret_cast<const char*>(p),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  std::int64_t integer(int column) const override { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const override { return sqlite3_column_double(stmt_, column); }
  // Keeps the column's stored type, while blobs share the default branch with text and arrive as
  // strings of bytes.
  DbValue value(int column) const override {
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL:
        return nullptr;
      case SQLITE_INTEGER:
        return integer(column);
      case SQLITE_FLOAT:
        return real(column);
      default:
        return text(column);
    }
  }

 private:
  sqlite3_stmt* stmt_;
};

class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // The message belongs to the handle, so it is copied before the close. The destructor does
      // not run when a constructor throws, hence the explicit close.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DbError("cannot open database " + path + ": " + msg, false);
    }
    sqlite3_busy_timeout(db_, 5000);
    // Foreign key enforcement is a per-connection setting, so it has to be switched on at each
    // open.
    exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  }
  ~SqliteConnection() override { sqlite3_close(db_); }

  Dialect dialect() const override { return Dialect::sqlite; }

  void exec_script(const std::string& sql) override {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw DbError("sql script failed: " + msg, is_constraint_code(sqlite3_extended_errcode(db_)));
    }
  }

  int exec(const std::string& sql, const std::vector<DbValue>& params) override {
    StatementGuard guard{prepare(sql, params)};
    start_clock();
    int rc;
    // Rows a statement returns, as with a RETURNING clause, are stepped over and dropped so that
    // it runs to its end.
    while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail_step();
    return sqlite3_changes(db_);
  }

  void query(const std::string& sql, const std::vector<DbValue>& params,
             const std::function<void(const Row&)>& each) override {
    StatementGuard guard{prepare(sql, params)};
    SqliteRow source(guard.stmt);
    // One deadline covers the whole loop, so time spent inside the callback counts against the
    // limit too.
    start_clock();
    int rc;
    while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) each(Row(source));
    if (rc != SQLITE_DONE) fail_step();
  }

  // IMMEDIATE takes the write lock up front, so writers queue instead of failing on upgrade.
  void begin() override { exec_script("BEGIN IMMEDIATE"); }
  void commit() override { exec_script("COMMIT"); }
  void rollback() override { exec_script("ROLLBACK"); }

  // Stores the budget and installs or removes the handler; the deadline itself is set by
  // start_clock when exec or query runs. Zero or less removes the handler.
  void limit_statement_time(std::int64_t ms) override {
    budget_ = std::chrono::milliseconds(ms);
    // The handler runs every few thousand virtual machine steps, cheap next to the steps themselves.
    if (ms > 0)
      sqlite3_progress_handler(db_, 4000, &SqliteConnection::past_deadline, this);
    else
      sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  }

 private:
  // A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT, which
  // fail_step turns into DbTimeout.
  static int past_deadline(void* self) {
    auto* c = static_cast<SqliteConnection*>(self);
    return std::chrono::steady_clock::now() > c->deadline_ ? 1 : 0;
  }

  void start_clock() {
    if (budget_.count() > 0) deadline_ = std::chrono::steady_clock::now() + budget_;
  }

  [[noreturn]] void fail_step() {
    if (sqlite3_errcode(db_) == SQLITE_INTERRUPT)
      throw DbTimeout("statement ran past its time limit of " + std::to_string(budget_.count()) + " ms");
    fail(db_, "step");
  }

  // Returns a statement the caller must finalize.
  sqlite3_stmt* prepare(const std::string& sql, const std::vector<DbValue>& params) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
      fail(db_, "prepare");
    // SQLite numbers parameters from 1, so params[0] binds to index 1. A surplus value fails with
    // a range error, while a placeholder left without one reads as NULL.
    int index = 1;
    for (const auto& p : params) {
      int rc = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(p)) {
        rc = sqlite3_bind_null(stmt, index);
      } else if (auto i = std::get_if<std::int64_t>(&p)) {
        rc = sqlite3_bind_int64(stmt, index, *i);
      } else if (auto d = std::get_if<double>(&p)) {
        rc = sqlite3_bind_double(stmt, index, *d);
      } else {
        const auto& s = std::get<std::string>(p);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
        // lifetime of the string.
        rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
      if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(db_, "bind");
      }
      ++index;
    }
    return stmt;
  }

  sqlite3* db_ = nullptr;
  std::chrono::milliseconds budget_{0};
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
};

}  // namespace

// Takes a bare path: open_connection strips the prefix first, so "sqlite:chat.db" arrives here as
// "chat.db".
std::unique_ptr<Connection> open_sqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace brindlow::server
