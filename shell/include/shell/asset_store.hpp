#pragma once
// The embedded web client: every file of its build output, Brotli-compressed into the program.
#include <optional>
#include <string>
#include <string_view>

#include "asset_packer/table.hpp"

namespace shell {

// Looks `path` up exactly (case-sensitive, "/index.html" form) and decodes the whole entry.
std::optional<std::string> get_asset(std::string_view path);

// Decodes one entry; none when the stream is corrupt or does not yield exactly its recorded size.
std::optional<std::string> decode_asset(const asset_packer::PackedAsset& entry);

// Same as get_asset against another table (tests pack fixtures of their own).
std::optional<std::string> get_asset_from(const asset_packer::PackedTable& table, std::string_view path);

bool has_asset(std::string_view path);

}  // namespace shell
