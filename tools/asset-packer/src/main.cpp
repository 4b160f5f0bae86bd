// brindlow-asset-packer: compresses every file of the web client's build output with Brotli and writes a C++
// source holding them in a static perfect-hash table, so the shell serves the client without files on disk.
//
//   brindlow-asset-packer --input web/dist --output web_client_assets.cpp [--quality 0..11]
//
// A missing input folder gives an empty table: the shell still builds before the web client exists.
#include <brotli/encode.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "emit_source.hpp"
#include "perfect_hash.hpp"

namespace fs = std::filesystem;
using asset_packer::CompressedFile;

namespace {

struct Options {
  fs::path input;
  fs::path output;
  int quality = BROTLI_MAX_QUALITY;
};

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string_view value = argv[i + 1];
    if (name == "--input") {
      options.input = value;
    } else if (name == "--output") {
      options.output = value;
    } else if (name == "--quality") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), options.quality);
      if (ec != std::errc{} || end != value.data() + value.size() || options.quality < BROTLI_MIN_QUALITY ||
          options.quality > BROTLI_MAX_QUALITY)
        return false;
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !options.input.empty() && !options.output.empty();
}

bool read_file(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  bytes = std::move(buffer).str();
  return !in.bad();
}

bool compress(const std::string& plain, int quality, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) size = plain.size() + 1024;  // the bound is 0 only when it would overflow or for tiny inputs
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return false;
  out.resize(size);
  return true;
}

std::string asset_key(const fs::path& root, const fs::path& file) {
  // Built by appending: GCC 12 at -O3 reports a false -Wrestrict overlap in "/" + string.
  return std::string("/").append(file.lexically_relative(root).generic_string());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::cerr << "usage: brindlow-asset-packer --input DIR --output FILE.cpp [--quality 0..11]\n";
    return 2;
  }

  std::vector<CompressedFile> files;
  std::error_code ec;
  if (fs::is_directory(options.input, ec)) {
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(options.input, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) paths.push_back(it->path());
    }
    if (ec) {
      std::cerr << "asset-packer: cannot list " << options.input << ": " << ec.message() << "\n";
      return 1;
    }
    std::ranges::sort(paths);
    for (const auto& path : paths) {
      std::string plain;
      CompressedFile file{asset_key(options.input, path), {}, 0};
      if (!read_file(path, plain) || !compress(plain, options.quality, file.compressed)) {
        std::cerr << "asset-packer: cannot pack " << path << "\n";
        return 1;
      }
      file.plain_size = plain.size();
      files.push_back(std::move(file));
    }
  } else {
    std::cerr << "asset-packer: " << options.input << " is not there yet; writing an empty asset table\n";
  }

  std::vector<std::string> keys;
  for (const auto& file : files) keys.push_back(file.key);
  const auto placement = asset_packer::build_perfect_hash(keys);
  if (!placement) {
    std::cerr << "asset-packer: no collision-free placement found for " << keys.size() << " keys\n";
    return 1;
  }

  // Written beside the target and renamed, so an interrupted run never leaves half a source behind.
  const fs::path temp = options.output.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    asset_packer::emit_source(out, files, *placement);
    if (!out.flush()) {
      std::cerr << "asset-packer: cannot write " << temp << "\n";
      return 1;
    }
  }
  fs::rename(temp, options.output, ec);
  if (ec) {
    std::cerr << "asset-packer: cannot replace " << options.output << ": " << ec.message() << "\n";
    return 1;
  }
  std::size_t total = 0;
  for (const auto& file : files) total += file.compressed.size();
  std::cout << "asset-packer: " << files.size() << " files, " << total << " compressed bytes\n";
  return 0;
}
