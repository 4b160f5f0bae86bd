#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/db/database.hpp"

namespace brindlow::server {

// Rows copied per table, in the order they were copied.
using CopyReport = std::vector<std::pair<std::string, std::int64_t>>;

// Copies every table of a SQLite database into an empty PostgreSQL one, keeping every id, sequence
// number and event cursor, so sessions, links and realtime cursors stay valid. Both schemas are first
// brought to the newest version. The copy is one transaction on each side: the source is held with its
// write lock (a server still running on it waits) and the target receives everything or nothing.
// Throws std::runtime_error when the target already holds data.
CopyReport copy_database(Database& from, Database& to);

}  // namespace brindlow::server
