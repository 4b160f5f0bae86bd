// Bot engine benchmark (SQLite): a team with 50 linked bots in one channel, each with a monthly cap and
// the team with its own. Reports what deciding which bots a message wakes adds to one send (p50/p99,
// messages that wake nobody and messages that mention one bot), and checks that a burst of 300 messages
// into a channel where a bot watches everything leaves at most one pending run per bot.
// A program, not a test: it prints figures and asserts nothing.
//
//   build/bin/brindlow-server-wake-bench [sends]
#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <iostream>

#include "server/app/bot_engine.hpp"
#include "server/util/crypto.hpp"

using namespace brindlow::server;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBots = 50;

double percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int sends = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  crypto_init();
  auto dir = std::filesystem::temp_directory_path() / ("brindlow-wake-bench-" + random_id("", 8));
  std::filesystem::create_directories(dir);
  {
    boost::asio::io_context ioc;
    Settings settings;
    settings.data_dir = dir.string();
    settings.database = "sqlite:" + (dir / "brindlow.db").string();
    settings.bot_start_ms = 0;
    Services s(settings, ioc.get_executor());

    auto owner = s.accounts.create_user("owner@example.com", "Owner", "owner", std::nullopt, true);
    auto team = s.workspaces.create("Bench", "bench", owner.id);
    auto person = s.workspaces.add_user(team.id, owner.id, "admin");
    s.workspaces.set_settings(team.id, std::nullopt, 1000.0);
    auto home = s.platform.create_workspace(owner.id, "Lab", WorkspaceSpec{4, 16384, 10, 20}, "always_on");
    s.db.exec("UPDATE platform_workspaces SET state = 'running' WHERE id = ?", {home.id});
    std::vector<std::string> members{person};
    std::vector<Agent> bots;
    for (int i = 0; i < kBots; ++i) {
      auto b = s.platform.create_bot(home, "Bot" + std::to_string(i), "flow");
      bots.push_back(s.workspaces.link_bot(
          team.id, BotLink{b.id, owner.id, b.name, "mention", 10'000'000, R"({"dmPolicy":"team"})"},
          std::nullopt));
      members.push_back(bots.back().member_id);
    }
    auto channel = s.conversations.create_channel(team.id, "general", "", false, members);

    auto measure = [&](const std::string& label, auto text_of) {
      std::vector<double> ms;
      for (int i = 0; i < sends; ++i) {
        NewMessage m;
        m.conversation_id = channel.id;
        m.member_id = person;
        m.body_md = text_of(i);
        auto stored = post_message(s, channel, m);  // no observers: the send itself is not measured
        auto t = Clock::now();
        auto runs = wake_agents(s, stored, channel);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        // Answered at once, so the next mention finds the bot free, as it would after its reply.
        for (const auto& r : runs) answer_pending(s, r.run_id, 60'000);
      }
      std::cout << label << ": p50 " << percentile(ms, 0.5) << " ms, p99 " << percentile(ms, 0.99)
                << " ms per send (" << sends << " sends, " << kBots << " linked bots)\n";
    };
    measure("wakes nobody", [](int i) { return "status update " + std::to_string(i); });
    measure("mentions one bot", [](int i) { return "@bot" + std::to_string(i % kBots) + " please look"; });

    // A burst into a channel where one bot watches everything: its runs are not answered meanwhile.
    s.workspaces.set_link_settings(bots[0].id, "all", std::nullopt);
    std::size_t pending = 0;
    for (int i = 0; i < 300; ++i) {
      NewMessage m;
      m.conversation_id = channel.id;
      m.member_id = person;
      m.body_md = "burst " + std::to_string(i) + "?";
      pending += wake_agents(s, post_message(s, channel, m), channel).size();
    }
    auto open =
        s.db.count("SELECT COUNT(*) FROM agent_runs WHERE agent_id = ? AND status = 'running'", {bots[0].id});
    std::cout << "burst of 300 messages: " << pending << " run(s) started, " << open
              << " pending for the watching bot\n";
  }
  std::filesystem::remove_all(dir);
  return 0;
}
