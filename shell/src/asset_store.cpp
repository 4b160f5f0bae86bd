#include "shell/asset_store.hpp"

#include <brotli/decode.h>

namespace shell {

std::optional<std::string> decode_asset(const asset_packer::PackedAsset& entry) {
  std::string plain(entry.plain_size, '\0');
  std::size_t decoded = plain.size();
  // Decoding into a buffer of exactly the recorded size fails for a stream that would run long, and the
  // size check catches one that stops early.
  const auto result = BrotliDecoderDecompress(entry.size, entry.data, &decoded,
                                              reinterpret_cast<std::uint8_t*>(plain.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.plain_size) return std::nullopt;
  return plain;
}

std::optional<std::string> get_asset_from(const asset_packer::PackedTable& table, std::string_view path) {
  const auto* entry = asset_packer::find_packed(table, path);
  if (entry == nullptr) return std::nullopt;
  return decode_asset(*entry);
}

std::optional<std::string> get_asset(std::string_view path) {
  return get_asset_from(asset_packer::embedded_table, path);
}

bool has_asset(std::string_view path) {
  return asset_packer::find_packed(asset_packer::embedded_table, path) != nullptr;
}

}  // namespace shell
