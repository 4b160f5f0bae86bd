// PostgreSQL through libpq: one session per server process, statements with "?" placeholders rewritten
// to "$n" and values sent as text with their types.
#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "connections.hpp"

namespace brindlow::server {
namespace {

// Every write transaction takes this transaction-scoped advisory lock first, so writers of all server
// processes on one database are serialised the way SQLite's BEGIN IMMEDIATE serialises them: per-
// conversation sequence numbers and unread positions are computed without races, and the event log's
// sequence order is also its commit order.
constexpr long long kWriterLock = 0x6272696e646c6f77LL;

// Parameter types as PostgreSQL object ids: text is left "unknown" so the server infers it from the
// column it meets (text, citext, …).
constexpr Oid kUnknownOid = 0;
constexpr Oid kInt8Oid = 20;
constexpr Oid kFloat8Oid = 701;

std::int64_t parse_integer(const char* p, int length) {
  if (length == 1 && (*p == 't' || *p == 'f')) return *p == 't' ? 1 : 0;  // boolean expressions
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(p, p + length, v);
  if (ec == std::errc{} && end == p + length) return v;
  return static_cast<std::int64_t>(std::strtod(p, nullptr));  // numeric results such as SUM()
}

class PostgresRow final : public RowSource {
 public:
  PostgresRow(const PGresult* result, int row) : result_(result), row_(row) {}
  void at(int row) { row_ = row; }
  bool is_null(int column) const override { return PQgetisnull(result_, row_, column) != 0; }
  std::string text(int column) const override {
    return std::string(PQgetvalue(result_, row_, column),
                       static_cast<std::size_t>(PQgetlength(result_, row_, column)));
  }
  std::int64_t integer(int column) const override {
    if (is_null(column)) return 0;
    return parse_integer(PQgetvalue(result_, row_, column), PQgetlength(result_, row_, column));
  }
  double real(int column) const override {
    if (is_null(column)) return 0;
    return std::strtod(PQgetvalue(result_, row_, column), nullptr);
  }
  DbValue value(int column) const override {
    if (is_null(column)) return nullptr;
    return text(column);
  }

 private:
  const PGresult* result_;
  int row_;
};

struct ResultGuard {
  PGresult* result;
  ~ResultGuard() { PQclear(result); }
};

class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      // The message names host and database, never the password; the URI itself is not repeated.
      std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
      throw DbError("cannot connect to PostgreSQL: " + msg, false);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    exec_script("SET client_min_messages = warning; SET TIME ZONE 'UTC'");
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::postgres; }

  void exec_script(const std::string& sql) override {
    ensure_connected();
    ResultGuard r{PQexec(conn_, sql.c_str())};
    check(r.result, "sql script failed");
  }

  int exec(const std::string& sql, const std::vector<DbValue>& params) override {
    ResultGuard r{run(sql, params)};
    check(r.result, "statement failed");
    const char* changed = PQcmdTuples(r.result);
    return changed && *changed ? std::atoi(changed) : 0;
  }

  void query(const std::string& sql, const std::vector<DbValue>& params,
             const std::function<void(const Row&)>& each) override {
    ResultGuard r{run(sql, params)};
    check(r.result, "query failed");
    PostgresRow source(r.result, 0);
    Row row(source);
    for (int i = 0, n = PQntuples(r.result); i < n; ++i) {
      source.at(i);
      each(row);
    }
  }

  void begin() override {
    exec_script("BEGIN");
    in_transaction_ = true;
    try {
      exec_script("SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLock) + ")");
    } catch (...) {
      rollback();
      throw;
    }
  }
  void commit() override {
    exec_script("COMMIT");
    in_transaction_ = false;
  }
  void rollback() override {
    in_transaction_ = false;
    if (PQstatus(conn_) == CONNECTION_OK) exec_script("ROLLBACK");
  }

  void limit_statement_time(std::int64_t ms) override {
    statement_ms_ = ms;
    exec_script("SET statement_timeout = " + std::to_string(ms));
  }

 private:
  // A session lost while idle (database restart, network) is opened again before the next statement.
  // One lost inside a transaction is not: the rest of that transaction would run on a new session
  // without its first half, so every statement fails until the caller rolls back.
  void ensure_connected() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    if (in_transaction_) throw DbError("PostgreSQL connection lost inside a transaction", false);
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) throw DbError("PostgreSQL connection lost", false);
    exec_script("SET client_min_messages = warning; SET TIME ZONE 'UTC'; SET statement_timeout = " +
                std::to_string(statement_ms_));
  }

  PGresult* run(const std::string& sql, const std::vector<DbValue>& params) {
    ensure_connected();
    auto text = numbered_placeholders(sql);
    std::vector<std::string> storage(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<Oid> types(params.size(), kUnknownOid);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (auto n = std::get_if<std::int64_t>(&p)) {
        storage[i] = std::to_string(*n);
        types[i] = kInt8Oid;
      } else if (auto d = std::get_if<double>(&p)) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, *d);
        storage[i].assign(buf, res.ptr);
        types[i] = kFloat8Oid;
      } else if (auto s = std::get_if<std::string>(&p)) {
        storage[i] = *s;
      } else {
        continue;  // NULL
      }
      values[i] = storage[i].c_str();
    }
    return PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), types.data(), values.data(),
                        nullptr, nullptr, 0);
  }

  void check(const PGresult* result, const std::string& what) {
    auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    // The primary message only: the detail line can quote row values (addresses, digests).
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = primary ? primary : PQerrorMessage(conn_);
    bool constraint = state && state[0] == '2' && state[1] == '3';  // integrity constraint violation
    if (state && std::string_view(state) == "57014")                // query_canceled: statement_timeout
      throw DbTimeout(what + ": statement ran past its time limit of " + std::to_string(statement_ms_) +
                      " ms");
    throw DbError(what + ": " + msg + (state ? " (" + std::string(state) + ")" : ""), constraint);
  }

  PGconn* conn_;
  bool in_transaction_ = false;
  std::int64_t statement_ms_ = 0;
};

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& uri) {
  return std::make_unique<PostgresConnection>(uri);
}

std::unique_ptr<Connection> open_connection(const std::string& location) {
  if (location.rfind("postgres://", 0) == 0 || location.rfind("postgresql://", 0) == 0)
    return open_postgres(location);
  if (location.rfind("sqlite:", 0) == 0) {
    auto path = location.substr(7);
    if (path.empty()) throw std::invalid_argument("sqlite: needs a file path");
    return open_sqlite(path);
  }
  if (location.empty() || location.find("://") != std::string::npos)
    throw std::invalid_argument("database must be postgres://… or sqlite:PATH");
  return open_sqlite(location);
}

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      // Quoted text or name, with doubled quotes inside, copied as it is.
      auto end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == c) {
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      out.append(sql.substr(i, end - i + 1));
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      auto end = sql.find('\n', i);
      if (end == std::string_view::npos) end = sql.size() - 1;
      out.append(sql.substr(i, end - i + 1));
      i = end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      auto end = sql.find("*/", i + 2);
      end = end == std::string_view::npos ? sql.size() - 1 : end + 1;
      out.append(sql.substr(i, end - i + 1));
      i = end;
    } else if (c == '?') {
      out += '$' + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace brindlow::server
