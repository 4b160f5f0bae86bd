#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brindlow::server {

// A bound parameter. Statements take values only through these: no SQL is ever built from input.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

inline DbValue db_opt(const std::optional<std::string>& v) {
  return v ? DbValue{*v} : DbValue{nullptr};
}
inline DbValue db_opt(const std::optional<std::int64_t>& v) {
  return v ? DbValue{*v} : DbValue{nullptr};
}

class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
  std::string text(int column) const;
  std::optional<std::string> opt_text(int column) const;
  std::int64_t integer(int column) const;
  std::optional<std::int64_t> opt_integer(int column) const;
  double real(int column) const;
  std::optional<double> opt_real(int column) const;
  bool boolean(int column) const { return integer(column) != 0; }

 private:
  sqlite3_stmt* stmt_;
};

class DbError : public std::runtime_error {
 public:
  DbError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  // True for a UNIQUE or PRIMARY KEY violation: callers turn those into "…_in_use" answers.
  bool is_constraint() const;

 private:
  int code_;
};

// One SQLite connection in WAL mode shared by every store. Calls are serialised by a recursive mutex so
// that a transaction can span several store calls made by the same handler.
class Database {
 public:
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void exec_script(const std::string& sql);
  // Runs a statement; returns the number of changed rows.
  int exec(const std::string& sql, std::initializer_list<DbValue> params = {});
  int exec(const std::string& sql, const std::vector<DbValue>& params);
  void query(const std::string& sql, std::initializer_list<DbValue> params,
             const std::function<void(const Row&)>& each);
  void query(const std::string& sql, const std::vector<DbValue>& params,
             const std::function<void(const Row&)>& each);
  template <class T>
  std::optional<T> one(const std::string& sql, std::initializer_list<DbValue> params,
                       const std::function<T(const Row&)>& map) {
    std::optional<T> out;
    query(sql, params, [&](const Row& r) {
      if (!out) out = map(r);
    });
    return out;
  }
  std::int64_t count(const std::string& sql, std::initializer_list<DbValue> params = {});

  // RAII write transaction (BEGIN IMMEDIATE, or a savepoint inside another); rolls back unless committed.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    Database& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    int depth_;
    bool done_ = false;
  };
  Transaction transaction() { return Transaction(*this); }

  std::recursive_mutex& mutex() { return mutex_; }

 private:
  sqlite3_stmt* prepare(const std::string& sql, const std::vector<DbValue>& params);
  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
  int tx_depth_ = 0;  // nested transactions become savepoints
};

// Brings the schema up to the newest version; each step runs once, in order, inside a transaction.
void migrate(Database& db);

}  // namespace brindlow::server
