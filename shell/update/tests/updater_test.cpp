/*
 * Drives an Updater through check, apply and the background task against a loopback server, with
 * real signatures and a throwaway program file. A test calls offer() to publish a manifest and
 * package, check() to find the update, then apply() to download, verify and install it. The
 * callbacks given to the Updater record events, log lines and hook calls in the fixture, and the
 * tests compare these with exact texts. The restart hook returns instead of replacing the process,
 * so a completed install still ends in an error result.
 */
#include "shell_update/updater.hpp"

#include <gtest/gtest.h>

#include "loopback_server.hpp"
#include "signer.hpp"

namespace shell::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::LoopbackServer;
using testing::Signer;
using testing::slurp;
using testing::spit;

// Must match the path feed_url builds in config(); otherwise the server answers 404 and the checks
// fail.
const std::string kFeedPath = "/kestrune/latest/linux-x86_64.json";

// One text per outcome, so a table can state what it expects: "null", the version, or "error: …".
std::string text(const std::expected<std::optional<std::string>, std::string>& checked) {
  if (!checked) return "error: " + checked.error();
  return checked->value_or("null");
}
std::string text(const std::expected<void, std::string>& applied) {
  return applied ? "ok" : "error: " + applied.error();
}

// Each test gets its own server, folder and records, while the signing keys are shared by the
// suite. The Updater's callbacks point back into this object, so an Updater must be gone before
// the fixture is.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { signer_ = new Signer(); }
  static void TearDownTestSuite() { delete signer_; }

  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brindlow-updater-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    // The folder holds this one file, which the test for leftover staged files relies on when it
    // counts entries.
    spit(dir_ / "brindlow", "old program");
  }
  void TearDown() override { fs::remove_all(dir_); }

  UpdaterConfig config(const std::string& origin) const {
    UpdaterConfig c;
    c.feed_url = feed_url(origin, "linux", "x86_64");
    c.public_key = signer_->public_key_file();
    // The version that offers are measured against: 0.1.34 is newer, 0.1.9 is not.
    c.current_version = "0.1.33";
    c.program = dir_ / "brindlow";
    // The server speaks plain http, which the transport refuses without this, even to loopback.
    c.allow_loopback_http = true;
    return c;
  }

  // Serves a manifest offering `version` with the package at /package.
  void offer(const std::string& version, const std::string& package, const std::string& signature) {
    const nlohmann::json manifest = {{"version", version},
                                     {"url", server_.origin() + "/package"},
                                     {"signature", signature},
                                     {"notes", "notes"},
                                     {"date", "2026-12-01T00:00:00Z"}};
    // A later offer() replaces both answers, so one Updater can meet several releases in turn.
    server_.answer(kFeedPath, {200, manifest.dump()});
    server_.answer("/package", {200, package});
  }

  std::unique_ptr<Updater> updater(UpdaterConfig c) {
    // The hooks write calls_ without a lock; the tests read it after apply() has returned.
    hooks_.before_install = [this] { calls_.push_back("before_install"); };
    hooks_.after_failed_install = [this] { calls_.push_back("after_failed_install"); };
    hooks_.restart = [this](const fs::path& program) {
      calls_.push_back("restart " + program.filename().string());
      // apply() passes this text on as its error, which is how a test recognises that the restart
      // step was reached.
      return std::string("restart skipped in tests");
    };
    return std::make_unique<Updater>(
        std::move(c),
        [this](std::string_view event, const nlohmann::ordered_json& payload) {
          // The background task can emit while the test polls events(), so both sides lock.
          std::lock_guard lock(events_mutex_);
          // ordered_json keeps the keys in insertion order, so the dumped payload can be compared
          // as plain text.
          events_.push_back(std::string(event) + " " + payload.dump());
        },
        [this](std::string_view line) {
          std::lock_guard lock(events_mutex_);
          log_.emplace_back(line);
        },
        hooks_);
  }
  std::vector<std::string> events() {
    std::lock_guard lock(events_mutex_);
    return events_;
  }

  static Signer* signer_;
  LoopbackServer server_;
  fs::path dir_;
  InstallHooks hooks_;
  std::vector<std::string> calls_;
  std::mutex events_mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> log_;
};
Signer* UpdaterTest::signer_ = nullptr;

TEST_F(UpdaterTest, OffersOnlyNewerVersionsAndEmitsEachFind) {
  auto u = updater(config(server_.origin()));
  // The same version, an older one that would win a text comparison (9 against 33), and a
  // pre-release, which ranks below its own release.
  for (const char* version : {"0.1.33", "0.1.9", "0.1.33-rc.1"}) {
    offer(version, "p", "s");
    EXPECT_EQ(text(u->check()), "null") << version;
  }
  EXPECT_TRUE(events().empty());

  offer("0.1.34", "p", "s");
  EXPECT_EQ(text(u->check()), "0.1.34");
  // Finding the same version again emits again; the Updater does not suppress repeats.
  EXPECT_EQ(text(u->check()), "0.1.34");
  EXPECT_EQ(events(), (std::vector<std::string>{R"(shell://update {"version":"0.1.34"})",
                                                R"(shell://update {"version":"0.1.34"})"}));
  EXPECT_EQ(log_.back(), "update available: 0.1.34");
  EXPECT_NE(server_.requests().back().find("Accept: application/json"), std::string::npos);
}

TEST_F(UpdaterTest, CheckFailuresAreClassifiedForThePage) {
  struct Case {
    std::string origin;
    std::optional<LoopbackServer::Answer> feed;
    std::string event;  // "" when nothing is emitted
  };
  // An HTTP error status is passed on as the detail, unreadable JSON is BadManifest, and a
  // well-formed manifest whose version does not parse is BadVersion.
  const Case cases[] = {
      {server_.origin(), LoopbackServer::Answer{404, "gone"},
       R"(shell://update-error {"stage":"check","kind":"Network","detail":"404"})"},
      {server_.origin(), LoopbackServer::Answer{200, "{not json"},
       R"(shell://update-error {"stage":"check","kind":"BadManifest","detail":""})"},
      {server_.origin(), LoopbackServer::Answer{200, R"({"version":"next","url":"u","signature":"s"})"},
       R"(shell://update-error {"stage":"check","kind":"BadVersion","detail":""})"},
      // Nothing listens on port 1: no HTTP answer at all, which the page is not told about.
      {"http://127.0.0.1:1", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    if (c.feed) server_.answer(kFeedPath, *c.feed);
    auto u = updater(config(c.origin));
    // The rows share one fixture, so earlier events must go; the log is left to grow because just
    // its last line is read.
    events_.clear();
    // The caller gets the same general text for each row; the cause is in the event and the log.
    EXPECT_EQ(text(u->check()), "error: update: check failed") << c.event;
    EXPECT_EQ(events(), c.event.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.event});
    EXPECT_TRUE(log_.back().starts_with("update check failed: ")) << log_.back();
  }

  // A build without a usable key fails before any request.
  auto keyless = config(server_.origin());
  keyless.public_key = "nonsense";
  events_.clear();
  EXPECT_FALSE(updater(keyless)->check());
  EXPECT_EQ(events(),
            std::vector<std::string>{R"(shell://update-error {"stage":"check","kind":"Setup","detail":""})"});
  // A build without an update origin (development, tests) skips the check quietly: no request, no error.
  auto originless = config(server_.origin());
  originless.feed_url.clear();
  // The server has kept the requests of the rows above, so the test compares counts instead of
  // expecting none.
  const auto requests = server_.requests().size();
  events_.clear();
  log_.clear();
  EXPECT_EQ(text(updater(originless)->check()), "null");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(server_.requests().size(), requests);
}

TEST_F(UpdaterTest, ApplyInstallsAVerifiedPackageAtomicallyAndRestarts) {
  auto u = updater(config(server_.origin()));
  EXPECT_EQ(text(u->apply()), "error: update: none pending");

  const std::string package = "#!/bin/sh\necho new program\n";
  // The version stands among other words in the trusted comment; it need not be the whole comment.
  offer("0.1.34", package, signer_->sign(package, false, "timestamp:1765000000 version:0.1.34"));
  ASSERT_TRUE(u->check());
  EXPECT_EQ(text(u->apply()), "error: update: restart skipped in tests");
  EXPECT_EQ(slurp(dir_ / "brindlow"), package);
  // The fixture wrote the old program without an execute bit, so the install itself must have set
  // it.
  EXPECT_EQ(fs::status(dir_ / "brindlow").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // before_install runs twice in an apply that gets past verification and once in the badly signed
  // case below, so a hook must tolerate the repeat. after_failed_install follows because the
  // restart returned.
  EXPECT_EQ(calls_, (std::vector<std::string>{"before_install", "before_install", "restart brindlow",
                                              "after_failed_install"}));
  EXPECT_NE(server_.requests().back().find("Accept: application/octet-stream"), std::string::npos);
  // The pending update was taken: a second apply has nothing to install.
  EXPECT_EQ(text(u->apply()), "error: update: none pending");
}

TEST_F(UpdaterTest, ApplyNeverInstallsABadlySignedPackage) {
  auto u = updater(config(server_.origin()));
  const std::string package = "evil program";
  // A genuine signature by the right key, but over other bytes. Its comment names no version
  // either, so the expected error also shows that the signature is checked before the version.
  offer("0.1.34", package, signer_->sign("the program that was really signed"));
  ASSERT_TRUE(u->check());
  EXPECT_EQ(text(u->apply()), "error: update: signature verification failed");
  EXPECT_EQ(slurp(dir_ / "brindlow"), "old program");
  EXPECT_EQ(calls_, (std::vector<std::string>{"before_install", "after_failed_install"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // nothing staged left
}

// A package signed for one version cannot be offered as another: an old release, validly signed in its
// day, must not come back as an "update".
TEST_F(UpdaterTest, ApplyRefusesAPackageWhoseSignatureNamesAnotherVersion) {
  const std::string package = "#!/bin/sh\necho old release\n";
  // 0.1.340 begins with 0.1.34, so a prefix match would wrongly accept it. The last row has the
  // right number but not the "version:" mark, and that does not count.
  const struct {
    std::string trusted;
    std::string expected;
  } cases[] = {
      {"version:0.1.20", "error: update: the signature is for version 0.1.20, not 0.1.34"},
      {"version:0.1.340", "error: update: the signature is for version 0.1.340, not 0.1.34"},
      {"release 0.1.34", "error: update: the signature names no version"},
  };
  for (const auto& c : cases) {
    // A new Updater per row starts with nothing pending from the row before.
    auto u = updater(config(server_.origin()));
    offer("0.1.34", package, signer_->sign(package, false, c.trusted));
    ASSERT_TRUE(u->check());
    EXPECT_EQ(text(u->apply()), c.expected) << c.trusted;
    EXPECT_EQ(slurp(dir_ / "brindlow"), "old program") << c.trusted;
  }
}

// A packaged program is told about a newer release but leaves the files its package owns alone.
TEST_F(UpdaterTest, APackagedProgramIsNeverReplaced) {
  auto c = config(server_.origin());
  c.package_manager = "apt";
  auto u = updater(c);
  const std::string package = "#!/bin/sh\necho new program\n";
  // Signature and version are both right, so the refusal below can come from nothing but the
  // package manager setting.
  offer("0.1.34", package, signer_->sign(package, false, "version:0.1.34"));
  EXPECT_EQ(text(u->check()), "0.1.34");
  EXPECT_EQ(events(),
            std::vector<std::string>{R"(shell://update {"version":"0.1.34","packageManager":"apt"})"});
  EXPECT_EQ(text(u->apply()), "error: update: installed by apt; update it with apt");
  EXPECT_EQ(slurp(dir_ / "brindlow"), "old program");
  EXPECT_TRUE(calls_.empty());
  // The refusal comes before the download, not just before the install.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.find("GET /package"), std::string::npos);

  // The package says so in a file beside the program's folder; a copy without one is replaceable.
  fs::create_directories(dir_ / "usr/bin");
  fs::create_directories(dir_ / "usr/share/brindlow");
  // No program file exists at this path: the answer comes from the path and the marker file, here
  // usr/bin/brindlow and usr/share/brindlow/package-manager.
  EXPECT_EQ(package_manager_of(dir_ / "usr/bin/brindlow"), "");
  // The manager's name is the first line; the line after it must not end up in the result.
  spit(dir_ / "usr/share/brindlow/package-manager", "apt\n# written by the package\n");
  EXPECT_EQ(package_manager_of(dir_ / "usr/bin/brindlow"), "apt");
}

// A deep link is recognised by its scheme in either letter case, with or without "//".
// "brindlowx:keep" has a different scheme and stays.
TEST(RestartArguments, DropsDeepLinksAndKeepsEverythingElse) {
  EXPECT_EQ(
      restart_arguments({"/opt/brindlow/brindlow", "--gtk-debug=x", "brindlow://d/bob?m=12",
                         "BRINDLOW:c/general", "brindlowx:keep", "--name"}),
      (std::vector<std::string>{"/opt/brindlow/brindlow", "--gtk-debug=x", "brindlowx:keep", "--name"}));
  // The program's own path is kept even if it happens to look like a link.
  EXPECT_EQ(restart_arguments({"brindlow:odd-name"}), std::vector<std::string>{"brindlow:odd-name"});
}

TEST_F(UpdaterTest, ApplyReportsAFailedDownloadBeforeTheCleanShutdown) {
  auto u = updater(config(server_.origin()));
  offer("0.1.34", "p", "s");
  ASSERT_TRUE(u->check());
  // check() fetched just the manifest, so the package can still disappear between the two calls.
  // The signature "s" is invalid as well, yet the download error is the one reported.
  server_.answer("/package", {404, "gone"});
  EXPECT_EQ(text(u->apply()), "error: update: Download request failed with status: 404");
  // No hook has run, so a failed download leaves the running program undisturbed.
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(slurp(dir_ / "brindlow"), "old program");
}

TEST_F(UpdaterTest, BackgroundTaskChecksAfterTheFirstDelay) {
  offer("0.2.0", "p", "s");
  auto c = config(server_.origin());
  c.first_check = 10ms;
  // Long enough that a second check cannot add another event to the exact list expected below.
  c.interval = 1h;
  auto u = updater(std::move(c));
  u->start();
  // Waits up to 300 times 10 ms, about 3 s, and stops at the first event.
  for (int i = 0; i < 300 && events().empty(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(events(), std::vector<std::string>{R"(shell://update {"version":"0.2.0"})"});
  u->stop();  // returns promptly despite the 1 h interval
}

}  // namespace
}  // namespace shell::update
