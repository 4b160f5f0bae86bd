// The configuration file the packaged server starts with: its lines become command-line words, mistakes
// name the file and line, and the command line after --config still wins.
#include "server/app/config_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/app/settings.hpp"

namespace brindlow::server {
namespace {

using Words = std::vector<std::string>;

// An equals sign splits a line into an option and its value, and a line without one becomes a lone
// flag. Spaces and the carriage return around a value are trimmed, while a # starts a comment only
// as the first visible character, so the one in the address stays. A repeated option is kept twice
// in file order, and the last line needs no newline.
TEST(ConfigFile, LinesBecomeCommandLineWords) {
  const std::string text =
      "# comment\n"
      "\n"
      "  listen =  127.0.0.1:9000  \r\n"
      "demo\n"
      "   # indented comment\n"
      "public-origin = https://chat.example/#not-a-comment\n"
      "dev-fetch-allow=127.0.0.1:1\n"
      "dev-fetch-allow = 127.0.0.1:2";
  auto words = config_words(text, "server.conf");
  ASSERT_TRUE(words) << words.error();
  EXPECT_EQ(*words, (Words{"--listen", "127.0.0.1:9000", "--demo", "--public-origin",
                           "https://chat.example/#not-a-comment", "--dev-fetch-allow", "127.0.0.1:1",
                           "--dev-fetch-allow", "127.0.0.1:2"}));
}

TEST(ConfigFile, MistakesNameTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"demo\n--listen = 127.0.0.1:1\n", "s.conf:2: expected an option name"},
      {"= value\n", "s.conf:1: expected an option name"},
      {"\n\nlisten 127.0.0.1:1\n", "s.conf:3: expected an option name"},
      {"data-dir =\n", "s.conf:1: data-dir has an empty value"},
      {"Listen = x\n", "s.conf:1: expected an option name"},
      {"config = other.conf\n", "s.conf:1: config cannot be set inside a configuration file"},
  };
  for (const auto& c : cases) {
    auto words = config_words(c.text, "s.conf");
    ASSERT_FALSE(words) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the message may go on after the expected text.
    EXPECT_EQ(words.error().rfind(c.error, 0), 0u) << c.text << " -> " << words.error();
  }
}

// Runs the real option parser against files on disk. The process id in the directory name keeps
// test processes running at the same time apart, and the directory is removed after each test.
class ConfigFileOptions : public ::testing::Test {
 protected:
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("brindlow-config-test-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Every call writes the same server.conf, so a second call replaces the first text. The
  // temporary stream is closed at the end of its statement, so the file is complete before its
  // path is returned.
  std::string write(const std::string& text) {
    const auto path = (dir / "server.conf").string();
    std::ofstream(path) << text;
    return path;
  }
  // The argument pointers refer into the strings of words, so the program name is inserted first:
  // a later insertion could move the strings and leave the pointers dangling. The by-value
  // parameter keeps them alive until parsing ends.
  static ParsedOptions parse(std::vector<std::string> words) {
    words.insert(words.begin(), "brindlow-server");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return parse_options(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(ConfigFileOptions, CommandLineAfterConfigOverridesIt) {
  const auto path = write("listen = 127.0.0.1:9000\ndata-dir = /var/lib/brindlow\nregistration = closed\n");
  auto parsed = parse({"--config", path, "--listen", "127.0.0.1:9100", "--data-dir", "/tmp/x"});
  ASSERT_TRUE(parsed.settings) << parsed.message;
  EXPECT_EQ(parsed.settings->listen_port, 9100);
  EXPECT_EQ(parsed.settings->data_dir, "/tmp/x");
  // The command line says nothing about registration, so the file's value stands; only options
  // given again are overridden.
  EXPECT_FALSE(parsed.settings->registration_open);

  // Before --config, the file wins.
  parsed = parse({"--listen", "127.0.0.1:9100", "--config", path});
  ASSERT_TRUE(parsed.settings) << parsed.message;
  EXPECT_EQ(parsed.settings->listen_port, 9000);
}

TEST_F(ConfigFileOptions, FileErrorsStopTheStart) {
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"--config"}, "--config needs a value"},
      {{"--config", "/nonexistent/brindlow.conf"}, "/nonexistent/brindlow.conf: cannot read"},
      {{"--config", "FILE:bogus-option = 1\n"}, "unknown option --bogus-option"},
      {{"--config", "FILE:data-dir = /tmp/x\nlisten = 10.0.0.1:80\n"}, "refusing to listen on 10.0.0.1"},
  };
  // Each case is copied because a word starting with FILE: is replaced by the path of a file
  // holding the rest of its text.
  for (auto c : cases) {
    for (auto& w : c.words)
      if (w.rfind("FILE:", 0) == 0) w = write(w.substr(5));
    const auto parsed = parse(c.words);
    EXPECT_FALSE(parsed.settings);
    EXPECT_TRUE(parsed.error);
    // The bogus option is reported with dashes the file does not have, because the file's lines go
    // through the same parser as command-line words.
    EXPECT_NE(parsed.message.find(c.error), std::string::npos) << parsed.message;
  }
}

}  // namespace
}  // namespace brindlow::server
