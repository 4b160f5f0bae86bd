#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brindlow::server {

// A bound parameter. Statements take values only through these: no SQL is ever built from input.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

inline DbValue db_opt(const std::optional<std::string>& v) {
  return v ? DbValue{*v} : DbValue{nullptr};
}
inline DbValue db_opt(const std::optional<std::int64_t>& v) {
  return v ? DbValue{*v} : DbValue{nullptr};
}
inline DbValue db_opt(const std::optional<double>& v) {
  return v ? DbValue{*v} : DbValue{nullptr};
}

// The SQL engines a database can run on. Stores share one set of SQL; the few places where the engines
// cannot agree ask the database for a fragment (below) or switch on this.
enum class Dialect { sqlite, postgres };

// One result row as the engine hands it over; Row reads columns through it.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual bool is_null(int column) const = 0;
  virtual std::string text(int column) const = 0;
  virtual std::int64_t integer(int column) const = 0;
  virtual double real(int column) const = 0;
  // The value with the type the engine holds it in (copying between databases).
  virtual DbValue value(int column) const = 0;
};

class Row {
 public:
  explicit Row(const RowSource& source) : source_(&source) {}
  std::string text(int column) const { return source_->text(column); }
  std::optional<std::string> opt_text(int column) const;
  std::int64_t integer(int column) const { return source_->integer(column); }
  std::optional<std::int64_t> opt_integer(int column) const;
  double real(int column) const { return source_->real(column); }
  std::optional<double> opt_real(int column) const;
  bool boolean(int column) const { return integer(column) != 0; }
  DbValue value(int column) const { return source_->value(column); }

 private:
  const RowSource* source_;
};

class DbError : public std::runtime_error {
 public:
  DbError(const std::string& what, bool constraint) : std::runtime_error(what), constraint_(constraint) {}
  // True for a UNIQUE, PRIMARY KEY or other integrity violation: callers turn those into "…_in_use" answers.
  bool is_constraint() const { return constraint_; }

 private:
  bool constraint_;
};

// A statement stopped because it ran past the time its connection allows (Database::limit_statement_time).
class DbTimeout : public DbError {
 public:
  explicit DbTimeout(const std::string& what) : DbError(what, false) {}
};

// The engine-specific half of a database (one SQLite file or one PostgreSQL session).
class Connection {
 public:
  virtual ~Connection() = default;
  virtual Dialect dialect() const = 0;
  // Statements without parameters, several separated by ";".
  virtual void exec_script(const std::string& sql) = 0;
  // `sql` uses "?" placeholders; returns the number of changed rows.
  virtual int exec(const std::string& sql, const std::vector<DbValue>& params) = 0;
  virtual void query(const std::string& sql, const std::vector<DbValue>& params,
                     const std::function<void(const Row&)>& each) = 0;
  // The outermost write transaction; begin() serialises writers like one another.
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // From now on every statement on this connection stops with DbTimeout after `ms` milliseconds (0: no
  // limit).
  virtual void limit_statement_time(std::int64_t ms) = 0;
};

// Where the data lives: "postgres://…" / "postgresql://…" (a libpq connection URI), "sqlite:PATH", or a
// bare PATH meaning SQLite. Throws std::invalid_argument for anything else.
std::unique_ptr<Connection> open_connection(const std::string& location);

// The database every store shares: one connection whose calls are serialised by a recursive mutex, so a
// transaction can span several store calls made by the same handler.
class Database {
 public:
  explicit Database(const std::string& location);
  explicit Database(std::unique_ptr<Connection> connection);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  Dialect dialect() const { return dialect_; }
  // See Connection::limit_statement_time; meant for a connection of its own (search), never the shared one.
  void limit_statement_time(std::int64_t ms);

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

  // SQL fragment: true when the JSON array of strings in `array_sql` holds the value of `value_sql`.
  // Both arguments are column expressions written by us, never input.
  std::string json_array_contains(const std::string& array_sql, const std::string& value_sql) const;

  // RAII write transaction (the engine's serialised BEGIN, or a savepoint inside another); rolls back
  // unless committed.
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
    std::size_t first_action_;  // after-commit actions registered before this level began
    bool done_ = false;
  };
  Transaction transaction() { return Transaction(*this); }

  // Runs `action` once the outermost transaction open on this thread commits, still under the database
  // lock so actions of successive transactions run in commit order; dropped if that transaction (or the
  // savepoint it was registered in) rolls back. Without an open transaction it runs at once.
  void after_commit(std::function<void()> action);
  // Whether the calling thread has a transaction open (false while another thread holds one).
  bool in_transaction();

  std::recursive_mutex& mutex() { return mutex_; }

 private:
  std::unique_ptr<Connection> connection_;
  Dialect dialect_;
  std::recursive_mutex mutex_;
  int tx_depth_ = 0;  // nested transactions become savepoints
  std::vector<std::function<void()>> after_commit_;
};

// Rewrites "?" placeholders as "$1", "$2", … for PostgreSQL, leaving string literals, quoted names and
// comments untouched.
std::string numbered_placeholders(std::string_view sql);

// Brings the schema up to the newest version; each step runs once, in order, inside a transaction.
void migrate(Database& db);
// The number of migration steps applied to this database.
std::int64_t schema_version(Database& db);

}  // namespace brindlow::server
