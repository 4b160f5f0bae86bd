#pragma once
#include <string_view>

namespace brindlow::server {

// The REST API's description (server/openapi.yaml) as JSON, built into the server.
std::string_view openapi_document_json();

}  // namespace brindlow::server
