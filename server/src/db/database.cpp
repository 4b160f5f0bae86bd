/*
 * Serialises access to one database connection and adds nested transactions with actions deferred
 * until commit. Each statement takes the mutex, and a transaction keeps it for its whole life, so
 * other threads wait until it ends. The mutex must be re-enterable, because statements and inner
 * transactions lock it again on the same thread. The outermost transaction is a real one; inner
 * ones are savepoints numbered by depth.
 */
#include "server/db/database.hpp"

namespace brindlow::server {

std::optional<std::string> Row::opt_text(int column) const {
  if (source_->is_null(column)) return std::nullopt;
  return text(column);
}
std::optional<std::int64_t> Row::opt_integer(int column) const {
  if (source_->is_null(column)) return std::nullopt;
  return integer(column);
}
std::optional<double> Row::opt_real(int column) const {
  if (source_->is_null(column)) return std::nullopt;
  return real(column);
}

Database::Database(const std::string& location) : Database(open_connection(location)) {}

// dialect_ reads through connection_, so connection_ must be declared first in the class: members
// initialise in declaration order.
Database::Database(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)), dialect_(connection_->dialect()) {}

Database::~Database() = default;

void Database::limit_statement_time(std::int64_t ms) {
  std::lock_guard lock(mutex_);
  connection_->limit_statement_time(ms);
}

void Database::exec_script(const std::string& sql) {
  std::lock_guard lock(mutex_);
  connection_->exec_script(sql);
}

int Database::exec(const std::string& sql, std::initializer_list<DbValue> params) {
  return exec(sql, std::vector<DbValue>(params));
}

int Database::exec(const std::string& sql, const std::vector<DbValue>& params) {
  std::lock_guard lock(mutex_);
  return connection_->exec(sql, params);
}

void Database::query(const std::string& sql, std::initializer_list<DbValue> params,
                     const std::function<void(const Row&)>& each) {
  query(sql, std::vector<DbValue>(params), each);
}

// The callback runs with the mutex held, so a slow one delays other threads.
void Database::query(const std::string& sql, const std::vector<DbValue>& params,
                     const std::function<void(const Row&)>& each) {
  std::lock_guard lock(mutex_);
  connection_->query(sql, params, each);
}

// Keeps the first column of the last row, or 0 when no row comes back.
std::int64_t Database::count(const std::string& sql, std::initializer_list<DbValue> params) {
  std::int64_t n = 0;
  query(sql, params, [&](const Row& r) { n = r.integer(0); });
  return n;
}

// Both arguments are pasted in as SQL expressions, so a plain value belongs in a bound parameter.
// The alias j(value) gives PostgreSQL the column name that json_each already has.
std::string Database::json_array_contains(const std::string& array_sql, const std::string& value_sql) const {
  if (dialect_ == Dialect::postgres)
    return "EXISTS (SELECT 1 FROM jsonb_array_elements_text((" + array_sql +
           ")::jsonb) j(value) WHERE j.value = " + value_sql + ")";
  return "EXISTS (SELECT 1 FROM json_each(" + array_sql + ") j WHERE j.value = " + value_sql + ")";
}

void Database::after_commit(std::function<void()> action) {
  std::lock_guard lock(mutex_);
  if (tx_depth_ == 0) {
    action();
    return;
  }
  after_commit_.push_back(std::move(action));
}

bool Database::in_transaction() {
  // A thread that does not own the mutex cannot be inside a transaction: the transaction holds it.
  std::unique_lock lock(mutex_, std::try_to_lock);
  // The lock is also obtained when nobody holds it, so the depth check is still needed.
  return lock.owns_lock() && tx_depth_ > 0;
}

// first_action_ remembers the queue length at the start, so a rollback drops only actions added
// since. At depth 0 this begins a transaction; at depth 1 it sets savepoint sp1.
Database::Transaction::Transaction(Database& db)
    : db_(db), lock_(db.mutex_), depth_(db.tx_depth_), first_action_(db.after_commit_.size()) {
  if (depth_ == 0) {
    db_.connection_->begin();
  } else {
    db_.connection_->exec_script("SAVEPOINT sp" + std::to_string(depth_));
  }
  ++db_.tx_depth_;
}

Database::Transaction::~Transaction() {
  if (done_) return;
  try {
    if (depth_ == 0) {
      db_.connection_->rollback();
    } else {
      auto sp = "sp" + std::to_string(depth_);
      // ROLLBACK TO undoes the work but keeps the savepoint; RELEASE then removes it.
      db_.connection_->exec_script("ROLLBACK TO SAVEPOINT " + sp + "; RELEASE SAVEPOINT " + sp);
    }
  } catch (...) {
    // Nothing more to do: the connection reports the failure on its next use.
  }
  // What was announced inside the rolled-back work never happened.
  db_.after_commit_.resize(first_action_);
  --db_.tx_depth_;
}

void Database::Transaction::commit() {
  // An inner commit leaves its actions queued, since the outer transaction may still roll back.
  if (depth_ > 0) {
    db_.connection_->exec_script("RELEASE SAVEPOINT sp" + std::to_string(depth_));
    done_ = true;
    --db_.tx_depth_;
    return;
  }
  // If this throws, done_ is still false and the destructor rolls back.
  db_.connection_->commit();
  done_ = true;
  --db_.tx_depth_;
  // The queue is emptied and the depth is 0 before actions run, so an action may open its own
  // transaction.
  auto actions = std::move(db_.after_commit_);
  db_.after_commit_.clear();
  // Still under the lock: the next transaction cannot commit, so actions leave in commit order.
  for (auto& action : actions) action();
}

}  // namespace brindlow::server
