#pragma once
// The engines behind Database; only open_connection() picks between them.
#include <memory>
#include <string>

#include "server/db/database.hpp"

namespace brindlow::server {

std::unique_ptr<Connection> open_sqlite(const std::string& path);
std::unique_ptr<Connection> open_postgres(const std::string& uri);

}  // namespace brindlow::server
