/*
 * Runs the minisign program in a private temporary folder to make a key pair and sign test data.
 * The constructor generates the keys; each sign() writes the data to a file, runs the program on
 * it and reads the signature file back. The folder and both keys go away with the object.
 */
#pragma once
// Real minisign signatures made by Debian's minisign program, with a key pair made for the test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace shell::update::testing {

// A file that cannot be opened reads as empty text, the same as an empty file.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

inline void spit(const std::filesystem::path& path, std::string_view bytes) {
  // The temporary stream closes at the end of this statement, so a program started next sees all
  // the bytes.
  std::ofstream(path, std::ios::binary) << bytes;
}

class Signer {
 public:
  Signer()
      : dir_(std::filesystem::temp_directory_path() /
             ("brindlow-signer-" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
    // -W makes a key without a password; run() gives the program no terminal input to answer a
    // prompt with.
    run("-G -W -p " + quoted(dir_ / "key.pub") + " -s " + quoted(dir_ / "key.sec"));
  }
  ~Signer() { std::filesystem::remove_all(dir_); }
  // A copy's destructor would delete the folder the other object still uses.
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  std::string public_key_file() const { return slurp(dir_ / "key.pub"); }

  // The .minisig text for `data`; legacy signs the data itself instead of its BLAKE2b hash.
  std::string sign(std::string_view data, bool legacy = false, const std::string& trusted = "release") const {
    spit(dir_ / "data", data);
    // Both file names are fixed, so each call replaces the previous data and signature.
    run(std::string("-S ") + (legacy ? "-l " : "") + "-s " + quoted(dir_ / "key.sec") + " -t " +
        quoted(trusted) + " -x " + quoted(dir_ / "data.minisig") + " -m " + quoted(dir_ / "data"));
    return slurp(dir_ / "data.minisig");
  }

 private:
  // For the shell: spaces survive, but the text must hold no single quote. Trusted comments pass
  // through here too.
  static std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
  static void run(const std::string& args) {
    const std::string command = std::string(MINISIGN_PROGRAM) + " -q " + args + " >/dev/null 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("minisign failed: " + command);
  }
  std::filesystem::path dir_;
};

}  // namespace shell::update::testing
