#include "server/db/database.hpp"

#include <sqlite3.h>

namespace brindlow::server {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw DbError(what + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

struct StatementGuard {
  sqlite3_stmt* stmt;
  ~StatementGuard() { sqlite3_finalize(stmt); }
};

}  // namespace

bool DbError::is_constraint() const {
  return (code_ & 0xff) == SQLITE_CONSTRAINT;
}

std::string Row::text(int column) const {
  auto p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return std::string(reinterpret_cast<const char*>(p),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}
std::optional<std::string> Row::opt_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return text(column);
}
std::int64_t Row::integer(int column) const {
  return sqlite3_column_int64(stmt_, column);
}
std::optional<std::int64_t> Row::opt_integer(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return integer(column);
}
double Row::real(int column) const {
  return sqlite3_column_double(stmt_, column);
}
std::optional<double> Row::opt_real(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  return real(column);
}

Database::Database(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw DbError("cannot open database " + path + ": " + msg, SQLITE_CANTOPEN);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
}

Database::~Database() {
  sqlite3_close(db_);
}

void Database::exec_script(const std::string& sql) {
  std::lock_guard lock(mutex_);
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw DbError("sql script failed: " + msg, sqlite3_extended_errcode(db_));
  }
}

sqlite3_stmt* Database::prepare(const std::string& sql, const std::vector<DbValue>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
    fail(db_, "prepare");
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

int Database::exec(const std::string& sql, std::initializer_list<DbValue> params) {
  return exec(sql, std::vector<DbValue>(params));
}

int Database::exec(const std::string& sql, const std::vector<DbValue>& params) {
  std::lock_guard lock(mutex_);
  StatementGuard guard{prepare(sql, params)};
  int rc;
  while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(db_, "step");
  return sqlite3_changes(db_);
}

void Database::query(const std::string& sql, std::initializer_list<DbValue> params,
                     const std::function<void(const Row&)>& each) {
  query(sql, std::vector<DbValue>(params), each);
}

void Database::query(const std::string& sql, const std::vector<DbValue>& params,
                     const std::function<void(const Row&)>& each) {
  std::lock_guard lock(mutex_);
  StatementGuard guard{prepare(sql, params)};
  int rc;
  while ((rc = sqlite3_step(guard.stmt)) == SQLITE_ROW) each(Row(guard.stmt));
  if (rc != SQLITE_DONE) fail(db_, "step");
}

std::int64_t Database::count(const std::string& sql, std::initializer_list<DbValue> params) {
  std::int64_t n = 0;
  query(sql, params, [&](const Row& r) { n = r.integer(0); });
  return n;
}

Database::Transaction::Transaction(Database& db) : db_(db), lock_(db.mutex_), depth_(db.tx_depth_) {
  db_.exec_script(depth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT sp" + std::to_string(depth_));
  ++db_.tx_depth_;
}

Database::Transaction::~Transaction() {
  if (!done_) {
    try {
      if (depth_ == 0) {
        db_.exec_script("ROLLBACK");
      } else {
        auto sp = "sp" + std::to_string(depth_);
        db_.exec_script("ROLLBACK TO " + sp + "; RELEASE " + sp);
      }
    } catch (...) {
      // Nothing more to do: the connection reports the failure on its next use.
    }
    --db_.tx_depth_;
  }
}

void Database::Transaction::commit() {
  db_.exec_script(depth_ == 0 ? "COMMIT" : "RELEASE sp" + std::to_string(depth_));
  done_ = true;
  --db_.tx_depth_;
}

}  // namespace brindlow::server
