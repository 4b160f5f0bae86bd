// The published description of this REST API: clients and tools read it to know every operation,
// its inputs, its answers and its errors.
#include "server/app/openapi.hpp"
#include "server/handlers/routes.hpp"

namespace brindlow::server {

void add_contract_routes(Router& r, Services&) {
  r.add("GET", "/api/openapi.json", Access::Public, [](Call&) {
    Response res;
    res.body = std::string(openapi_document_json());
    res.headers.emplace_back("cache-control", "no-cache");
    return res;
  });
}

}  // namespace brindlow::server
