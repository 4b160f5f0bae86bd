/*
 * Moves the contents of a SQLite database into an empty PostgreSQL one. Both sides are first
 * migrated to the same schema version, then the copy runs inside one transaction on each. Tables
 * are filled in foreign-key order, so a referenced row exists before the rows that point at it,
 * and each takes the columns both sides share. Identity sequences are moved past the copied ids
 * last, and an exception on the way rolls the copied rows back.
 */
#include "server/db/data_copy.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace brindlow::server {
namespace {

// Schema bookkeeping of either engine, never copied as data.
bool is_bookkeeping(const std::string& table) {
  // rfind with position 0 is a prefix test. schema_version must be left out because migrate has
  // already put a row in it, which would fail the check for an empty target.
  return table == "schema_version" || table.rfind("sqlite_", 0) == 0;
}

std::string quoted(const std::string& name) {
  // Names come from the schema of our own migrations; quoting keeps words like "key" plain names.
  return "\"" + name + "\"";
}

std::vector<std::string> sqlite_columns(Database& db, const std::string& table) {
  std::vector<std::string> out;
  db.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table},
           [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

std::vector<std::string> postgres_columns(Database& db, const std::string& table) {
  std::vector<std::string> out;
  db.query(
      "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND "
      "table_name = ? ORDER BY ordinal_position",
      {table}, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// Repeated passes place each table whose referenced tables are all placed. With agents, members,
// users and workspaces, the first pass places users and workspaces, the second members, and the
// third agents, which needs members but sorts before it.
std::vector<std::string> target_tables_in_dependency_order(Database& to) {
  std::set<std::string> tables;
  to.query(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND "
      "table_type = 'BASE TABLE'",
      {}, [&](const Row& r) {
        if (!is_bookkeeping(r.text(0))) tables.insert(r.text(0));
      });
  std::map<std::string, std::set<std::string>> needs;  // table → tables its foreign keys point at
  to.query(
      "SELECT c.conrelid::regclass::text, c.confrelid::regclass::text FROM pg_constraint c "
      "WHERE c.contype = 'f'",
      {}, [&](const Row& r) {
        // A table that references itself would otherwise wait for itself forever.
        if (r.text(0) != r.text(1)) needs[r.text(0)].insert(r.text(1));
      });
  std::vector<std::string> order;
  std::set<std::string> placed;
  while (order.size() < tables.size()) {
    bool progress = false;
    for (const auto& t : tables) {
      if (placed.contains(t)) continue;
      const auto& deps = needs[t];
      if (std::all_of(deps.begin(), deps.end(), [&](const auto& d) { return placed.contains(d); })) {
        order.push_back(t);
        placed.insert(t);
        progress = true;
      }
    }
    // A pass that places nothing would repeat without end, so it stops the copy here.
    if (!progress) throw std::runtime_error("foreign keys of the target schema form a cycle");
  }
  return order;
}

std::int64_t copy_table(Database& from, Database& to, const std::string& table) {
  auto source_columns = sqlite_columns(from, table);
  auto target_columns = postgres_columns(to, table);
  std::vector<std::string> columns;
  std::string select;
  // Target columns missing from the source are left out of the INSERT and get their defaults. The
  // same list builds both SELECT and INSERT, so values line up by position.
  for (const auto& c : target_columns) {
    bool in_source = std::find(source_columns.begin(), source_columns.end(), c) != source_columns.end();
    // "rowid" is SQLite's implicit row number, which the target keeps as a column (joining order).
    if (!in_source && c != "rowid") continue;
    columns.push_back(c);
    select += (select.empty() ? "" : ", ") + quoted(c);
  }
  if (columns.empty()) return 0;
  std::string insert_head = "INSERT INTO " + quoted(table) + " (" + select + ") VALUES ";
  std::string one_row = "(";
  for (std::size_t i = 0; i < columns.size(); ++i) one_row += i ? ", ?" : "?";
  one_row += ")";

  // Each cell is one bound parameter, so 200 rows of 17 columns bind 3400. PostgreSQL accepts at
  // most 65535 per statement, which limits how far this can be raised.
  constexpr std::size_t kBatchRows = 200;
  std::vector<DbValue> batch;
  std::size_t batch_rows = 0;
  std::int64_t copied = 0;
  auto flush = [&] {
    // VALUES with no rows is invalid SQL, and the final flush may find the batch empty.
    if (batch_rows == 0) return;
    std::string sql = insert_head;
    for (std::size_t i = 0; i < batch_rows; ++i) sql += (i ? ", " : "") + one_row;
    to.exec(sql, batch);
    copied += static_cast<std::int64_t>(batch_rows);
    batch.clear();
    batch_rows = 0;
  };
  // The whole table is held in memory before the first insert.
  std::vector<std::vector<DbValue>> rows;
  from.query("SELECT " + select + " FROM " + quoted(table) + " ORDER BY rowid", {}, [&](const Row& r) {
    std::vector<DbValue> values;
    for (std::size_t i = 0; i < columns.size(); ++i) values.push_back(r.value(static_cast<int>(i)));
    rows.push_back(std::move(values));
  });
  for (auto& values : rows) {
    for (auto& v : values) batch.push_back(std::move(v));
    if (++batch_rows == kBatchRows) flush();
  }
  // Sends the remainder: 450 rows go out as 200, 200 and 50.
  flush();
  return copied;
}

// Identity columns continue after the copied ids, so new rows never collide with old ones.
void advance_identities(Database& to) {
  std::vector<std::pair<std::string, std::string>> identities;
  to.query(
      "SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = current_schema() "
      "AND is_identity = 'YES'",
      {}, [&](const Row& r) { identities.emplace_back(r.text(0), r.text(1)); });
  // With false as its last argument, setval makes the given number the next one issued: MAX 41
  // gives 42, and an empty table gives 1. pg_get_serial_sequence parses its table argument as an
  // identifier but takes the column literally, so only the table is quoted.
  for (const auto& [table, column] : identities)
    to.exec("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT MAX(" + quoted(column) + ") FROM " +
                quoted(table) + "), 0) + 1, false)",
            {quoted(table), column});
}

}  // namespace

CopyReport copy_database(Database& from, Database& to) {
  if (from.dialect() != Dialect::sqlite || to.dialect() != Dialect::postgres)
    throw std::runtime_error("data is copied from SQLite to PostgreSQL");
  migrate(from);
  migrate(to);
  auto source_tx = from.transaction();
  auto target_tx = to.transaction();
  auto order = target_tables_in_dependency_order(to);
  // Every table is checked before the first row is copied; LIMIT 1 avoids counting a large table.
  for (const auto& table : order)
    if (to.count("SELECT COUNT(*) FROM (SELECT 1 FROM " + quoted(table) + " LIMIT 1) t") > 0)
      throw std::runtime_error("the target database already holds data (table " + table + ")");
  std::set<std::string> source_tables;
  from.query("SELECT name FROM sqlite_master WHERE type = 'table'", {},
             [&](const Row& r) { source_tables.insert(r.text(0)); });
  CopyReport report;
  for (const auto& table : order) {
    if (!source_tables.contains(table)) continue;
    report.emplace_back(table, copy_table(from, to, table));
  }
  advance_identities(to);
  // The target commits first; if that throws, the source transaction simply rolls back, having
  // only read.
  target_tx.commit();
  source_tx.commit();
  return report;
}

}  // namespace brindlow::server
