#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "perfect_hash.hpp"

namespace asset_packer {

struct CompressedFile {
  std::string key;         // "/assets/x.js"
  std::string compressed;  // Brotli stream
  std::size_t plain_size;
};

// Writes the C++ source that defines `asset_packer::embedded_table` for the given files and placement.
void emit_source(std::ostream& out, const std::vector<CompressedFile>& files, const PerfectHash& placement);

}  // namespace asset_packer
