// The published API document and the router must name the same operations: a route added without its
// description, or a description left behind after a route went away, fails here with the exact list.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "server/app/billing_settings.hpp"
#include "server/app/openapi.hpp"
#include "server/app/services.hpp"
#include "server/handlers/routes.hpp"
#include "server/util/crypto.hpp"

namespace brindlow::server {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* access_name(Access a) {
  switch (a) {
    case Access::Public:
      return "public";
    case Access::Viewer:
      return "viewer";
    case Access::User:
      return "user";
  }
  return "?";
}

// "get /api/x/{id} user" for every route the server registers, with every optional area switched on:
// the method, the path and who may call it.
std::set<std::string> registered_operations() {
  crypto_init();
  auto dir = std::filesystem::temp_directory_path() / ("brindlow-contract-" + random_id("", 10));
  std::set<std::string> out;
  {
    Settings settings;
    settings.data_dir = dir.string();
    settings.dev = true;
    // Team billing registers its routes only with a provider configured.
    const auto billing_before = billing_settings();
    billing_settings().provider = "standin";
    boost::asio::io_context ioc;
    Services services(settings, ioc.get_executor());
    Router router;
    register_routes(router, services);
    for (const auto& r : router.listing())
      out.insert(lower(r.method) + " " + r.path_template + " " + access_name(r.access));
    billing_settings() = billing_before;
  }
  std::filesystem::remove_all(dir);
  return out;
}

json document() {
  return json::parse(openapi_document_json());
}

std::set<std::string> documented_operations(const json& doc) {
  static const std::set<std::string> methods{"get", "post", "put", "patch", "delete"};
  std::set<std::string> out;
  for (const auto& [path, item] : doc.at("paths").items())
    for (const auto& [method, op] : item.items())
      if (methods.contains(method)) out.insert(method + " " + path + " " + op.value("x-access", "?"));
  return out;
}

std::string list(const std::set<std::string>& items) {
  std::ostringstream s;
  for (const auto& i : items) s << "\n  " << i;
  return s.str();
}

// Each line names the method, the path and who may call it (x-access: public, viewer or user), so a
// route whose rights changed without its description fails too.
TEST(ApiDocument, NamesExactlyTheRegisteredRoutes) {
  auto registered = registered_operations();
  auto documented = documented_operations(document());
  std::set<std::string> missing, stale;
  for (const auto& op : registered)
    if (!documented.contains(op)) missing.insert(op);
  for (const auto& op : documented)
    if (!registered.contains(op)) stale.insert(op);
  EXPECT_TRUE(missing.empty()) << "routes the server registers that server/openapi.yaml lacks:"
                               << list(missing);
  EXPECT_TRUE(stale.empty()) << "operations in server/openapi.yaml that no route serves:" << list(stale);
}

// Every operation says who may call it and what its answers are, and every $ref points at a schema
// that exists: a dangling reference would make every answer check of that operation meaningless.
TEST(ApiDocument, OperationsAreCompleteAndReferencesResolve) {
  auto doc = document();
  const auto& schemas = doc.at("components").at("schemas");
  std::set<std::string> problems;
  std::function<void(const json&, const std::string&)> walk = [&](const json& node,
                                                                  const std::string& where) {
    if (node.is_object()) {
      if (auto ref = node.find("$ref"); ref != node.end() && ref->is_string()) {
        auto target = ref->get<std::string>();
        const std::string prefix = "#/components/schemas/";
        const std::string responses = "#/components/responses/";
        bool ok = (target.starts_with(prefix) && schemas.contains(target.substr(prefix.size()))) ||
                  (target.starts_with(responses) &&
                   doc["components"]["responses"].contains(target.substr(responses.size())));
        if (!ok) problems.insert(where + ": dangling " + target);
      }
      for (const auto& [k, v] : node.items()) walk(v, where);
    } else if (node.is_array()) {
      for (const auto& v : node) walk(v, where);
    }
  };
  for (const auto& [path, item] : doc.at("paths").items())
    for (const auto& [method, op] : item.items()) {
      if (!op.is_object()) continue;
      auto where = method + " " + path;
      if (!op.contains("operationId")) problems.insert(where + ": no operationId");
      if (!op.contains("responses") || op["responses"].empty()) problems.insert(where + ": no responses");
      walk(op, where);
    }
  walk(schemas, "components");
  EXPECT_TRUE(problems.empty()) << list(problems);
}

}  // namespace
}  // namespace brindlow::server
