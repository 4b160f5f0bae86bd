#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace brindlow::server {

// Realtime events are JSON objects with a "type". They travel as JSON text (cursor in "_c") or as a
// Protocol Buffers frame (cursor in field 1, body by event kind, body 99 for kinds without their own).
std::string encode_text_frame(const nlohmann::json& event, std::string_view cursor);
std::string encode_binary_frame(const nlohmann::json& event, std::string_view cursor);

// Presence words in wire order; 0 when unknown.
unsigned presence_number(std::string_view status);

}  // namespace brindlow::server
