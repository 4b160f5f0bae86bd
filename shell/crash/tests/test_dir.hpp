#pragma once
#include <filesystem>
#include <random>
#include <string>

// A fresh temporary folder removed with the fixture.
struct TempDir {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("brindlow-crash-test-" + std::to_string(std::random_device{}()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
};
