#pragma once
// Where a test keeps its data: a fresh SQLite file, or, when BRINDLOW_TEST_POSTGRES names a private
// cluster (scripts/pg-private run), a fresh PostgreSQL database created on it and dropped afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "server/db/database.hpp"
#include "server/util/crypto.hpp"

namespace brindlow::server::test_support {

inline std::optional<std::string> postgres_cluster() {
  const char* url = std::getenv("BRINDLOW_TEST_POSTGRES");
  if (!url || !*url) return std::nullopt;
  return std::string(url);
}

// The cluster URL names the maintenance database "/postgres?…"; the same URL with another name.
inline std::string postgres_database_url(const std::string& cluster, const std::string& name) {
  auto at = cluster.find("/postgres?");
  return cluster.substr(0, at) + "/" + name + cluster.substr(at + 9);
}

class TestDatabase {
 public:
  // `engine` forces one engine; without it the environment decides.
  explicit TestDatabase(std::optional<Dialect> engine = std::nullopt) {
    crypto_init();
    dir_ = std::filesystem::temp_directory_path() / ("brindlow-test-" + random_id("", 10));
    std::filesystem::create_directories(dir_);
    auto cluster = postgres_cluster();
    bool postgres = engine ? *engine == Dialect::postgres : cluster.has_value();
    if (postgres && cluster) {
      pg_name_ = "t_" + random_id("", 12);
      for (auto& c : pg_name_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Database admin(*cluster);
      // The name is generated here from letters and digits; CREATE DATABASE takes no parameters.
      admin.exec_script("CREATE DATABASE " + pg_name_);
      location_ = postgres_database_url(*cluster, pg_name_);
    } else {
      location_ = "sqlite:" + (dir_ / "brindlow.db").string();
    }
  }
  ~TestDatabase() {
    if (!pg_name_.empty()) {
      try {
        Database admin(*postgres_cluster());
        admin.exec_script("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
      } catch (...) {
        // The cluster is thrown away after the run anyway.
      }
    }
    std::filesystem::remove_all(dir_);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& location() const { return location_; }
  const std::filesystem::path& dir() const { return dir_; }
  bool postgres() const { return !pg_name_.empty(); }

 private:
  std::filesystem::path dir_;
  std::string location_;
  std::string pg_name_;
};

}  // namespace brindlow::server::test_support
