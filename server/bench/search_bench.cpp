// Message search benchmark: builds a team with 100,000 messages in a temporary data directory, then
// reports query time (p50/p99), the size of the full-text index, and what indexing adds to one send.
// A program, not a test: it prints figures and asserts nothing.
//
//   build/bin/brindlow-server-search-bench [messages] [queries]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>

#include "server/db/database.hpp"
#include "server/search/message_search.hpp"
#include "server/stores/accounts.hpp"
#include "server/stores/conversations.hpp"
#include "server/stores/workspaces.hpp"

using namespace brindlow::server;
using Clock = std::chrono::steady_clock;

namespace {

// Fills a fresh database first, then measures in an order that matters: size without the index,
// the index build, size with it, then sends, then queries. Because the index is built only after
// the bulk load, its build time covers the whole corpus and the size difference is the index
// alone. Text for messages and queries comes from one seeded generator, so queries draw on the
// same vocabulary and frequencies as the stored messages. Timings here are wall-clock milliseconds
// with fractions.
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Folds the write-ahead log into the main file, then multiplies pages by page size: 25,600 pages
// of 4,096 bytes are 100 MiB.
std::int64_t database_bytes(Database& db) {
  db.exec_script("PRAGMA wal_checkpoint(TRUNCATE)");
  return db.count("PRAGMA page_count") * db.count("PRAGMA page_size");
}

// Words with a Zipf-like frequency, a few of them Korean, so common and rare terms both occur.
struct Corpus {
  // Position sets frequency: word() favours the front, so the Korean words appended last are among
  // the rare ones.
  std::vector<std::string> words;
  std::mt19937 rng{42};

  Corpus() {
    const char* syllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po", "ve", "zu", "an", "el"};
    const char* korean[] = {"회의", "공유", "일정", "보고서", "검토", "배포", "고객", "요청"};
    for (int i = 0; i < 6000; ++i) {
      std::string w;
      int n = 2 + i % 3;
      // The base-12 digits of i choose the syllables, shifted by 7 per position. For i = 13 that
      // is "lo", "ve", "mi", and with the number suffix "lovemi13".
      for (int k = 0, v = i; k < n; ++k, v /= 12) w += syllables[(v + k * 7) % 12];
      words.push_back(w + std::to_string(i % 97));
    }
    for (auto k : korean) words.emplace_back(k);
  }
  const std::string& word() {
    // Squaring a uniform draw favours the front of the list.
    std::uniform_real_distribution<double> u(0, 1);
    auto x = u(rng);
    // A draw of 0.5 squares to 0.25, so half of all draws land in the first quarter of the list.
    return words[static_cast<std::size_t>(x * x * static_cast<double>(words.size() - 1))];
  }
  std::string sentence() {
    std::uniform_int_distribution<int> len(5, 25);
    std::string s;
    for (int i = len(rng); i > 0; --i) s += (s.empty() ? "" : " ") + word();
    return s;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to the minimum. The minimum for queries
  // also keeps the list of times from being empty.
  const int messages = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
  const int queries = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;
  auto dir = std::filesystem::temp_directory_path() / ("brindlow-search-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // Lives in an inner block so that the database is closed before its directory is removed.
    Database db((dir / "brindlow.db").string());
    migrate(db);
    AccountStore accounts(db);
    WorkspaceStore workspaces(db);
    ConversationStore conversations(db);
    MessageSearch search(db);
    auto user = accounts.create_user("bench@example.com", "Bench", "bench", "x", true);
    auto ws = workspaces.create("Bench", "bench", user.id);
    auto member = workspaces.add_user(ws.id, user.id, "admin");
    std::vector<Conversation> channels;
    for (int i = 0; i < 20; ++i)
      channels.push_back(
          conversations.create_channel(ws.id, "c" + std::to_string(i), "", i % 5 == 0, {member}));

    Corpus corpus;
    auto t = Clock::now();
    // The inner loop advances i. Committing per 1,000 messages spares a commit for each insert;
    // 2,500 messages make batches of 1,000, 1,000 and 500.
    for (int i = 0; i < messages;) {
      auto tx = db.transaction();
      for (int k = 0; k < 1000 && i < messages; ++k, ++i)
        conversations.append_message({channels[static_cast<std::size_t>(i % 20)].id,
                                      member,
                                      std::nullopt,
                                      corpus.sentence(),
                                      "[]",
                                      {},
                                      std::nullopt});
      tx.commit();
    }
    std::cout << "messages stored:          " << messages << " in " << ms_since(t) / 1000 << " s\n";
    auto without_index = database_bytes(db);
    t = Clock::now();
    search.prepare();
    std::cout << "index built from scratch: " << ms_since(t) / 1000 << " s\n";
    auto with_index = database_bytes(db);
    std::cout << "database without index:   " << without_index / 1024 / 1024 << " MiB\n"
              << "index size:               " << (with_index - without_index) / 1024 / 1024 << " MiB\n";

    // One send as the server does it: its own transaction, with and without the index write.
    const int sends = 2000;
    double plain = 0, indexed = 0;
    // Both variants store the same body in turn, so the growth of the database weighs on them
    // about equally.
    for (int i = 0; i < sends; ++i) {
      auto body = corpus.sentence();
      NewMessage m{channels[0].id, member, std::nullopt, body, "[]", {}, std::nullopt};
      auto a = Clock::now();
      {
        auto tx = db.transaction();
        conversations.append_message(m);
        tx.commit();
      }
      plain += ms_since(a);
      a = Clock::now();
      {
        auto tx = db.transaction();
        auto stored = conversations.append_message(m);
        // Written in the same transaction as the message, so the two are committed together.
        search.index(stored.id, stored.body_md);
        tx.commit();
      }
      indexed += ms_since(a);
    }
    // The sums are in milliseconds: 300 ms over 2,000 sends is 150 us each.
    std::cout << "send without index:       " << plain / sends * 1000 << " us\n"
              << "send with index:          " << indexed / sends * 1000 << " us (adds "
              << (indexed - plain) / sends * 1000 << " us)\n";

    std::vector<double> times;
    std::size_t hits = 0;
    std::mt19937 pick(7);
    for (int i = 0; i < queries; ++i) {
      std::string q = corpus.word();
      if (i % 4 == 1) q += " " + corpus.word();                                 // two words
      // Keeps half the word but at least three bytes: "lovemi13" becomes "love". The two remaining
      // cases of the four search a whole single word.
      if (i % 4 == 2) q = q.substr(0, std::max<std::size_t>(3, q.size() / 2));  // a word start
      auto a = Clock::now();
      hits += search.search(ws.id, member, q, 12).size();
      times.push_back(ms_since(a));
    }
    std::sort(times.begin(), times.end());
    // Relies on the sort above; the rank is rounded down, so p99 of 1,000 queries is index 989.
    auto at = [&](double p) {
      return times[static_cast<std::size_t>(p * static_cast<double>(times.size() - 1))];
    };
    std::cout << "queries:                  " << queries << " (" << hits << " matches shown)\n"
              << "query p50:                " << at(0.5) << " ms\n"
              << "query p99:                " << at(0.99) << " ms\n"
              << "query max:                " << times.back() << " ms\n";
  }
  std::filesystem::remove_all(dir);
  return 0;
}
