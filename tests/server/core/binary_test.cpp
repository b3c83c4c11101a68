// The norvane-server program itself: flags, config file, the code outbox, the
// log, and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.hpp"

namespace norvane::test {
namespace {

// Runs the program with the given flags, its output going to `log`; gives its pid.
pid_t launch(const std::vector<std::string>& flags, const std::string& log) {
  // Both processes go on from the fork: the child fills the block below and turns into the server,
  // while the parent skips it and returns at once. The caller owns the pid and collects it with
  // wait_exit.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<std::string> args{NORVANE_SERVER_BINARY};
    args.insert(args.end(), flags.begin(), flags.end());
    // The pointers refer to the strings inside args, so args must be complete before this loop and
    // stay alive until execv. The null pointer pushed last is how execv finds the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::FILE* out = std::fopen(log.c_str(), "w");
    ::dup2(::fileno(out), 1);
    ::dup2(::fileno(out), 2);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _Exit leaves without running the exit handlers or flushing
    // the buffers that the child copied from the test process.
    std::_Exit(127);
  }
  return pid;
}

// Blocks until the child ends. A death by signal gives -1, so a server that SIGTERM simply killed
// can't be mistaken for one that stopped cleanly with 0.
int wait_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Program, HelpAndBadFlags) {
  TempDir dir;
  EXPECT_EQ(wait_exit(launch({"--help"}, dir.path() + "/help.log")), 0);
  EXPECT_NE(read_file(dir.path() + "/help.log").find("--data-dir"), std::string::npos);
  EXPECT_NE(wait_exit(launch({"--no-such-flag"}, dir.path() + "/bad.log")), 0);
  EXPECT_NE(wait_exit(launch({"--log-level", "loud"}, dir.path() + "/level.log")), 0);
  // This is well-formed JSON with text where a number belongs, so the refusal must come from the
  // check of the value and not from the JSON parser.
  std::ofstream(dir.path() + "/broken.json") << "{\"economy\": {\"cost_extra_game\": \"lots\"}}";
  EXPECT_NE(wait_exit(launch({"--config", dir.path() + "/broken.json", "--data-dir", dir.path()},
                             dir.path() + "/cfg.log")),
            0);
}

TEST(Program, ServesUntilSigtermAndKeepsSecretsOutOfTheLog) {
  TempDir dir;
  const auto config = dir.path() + "/norvane.json";
  std::ofstream(config) << R"({"remote_config": {"bot_method": "old"}, "economy": {"prize_mobile": 321}})";
  const int port = free_port();
  const auto log = dir.path() + "/server.log";
  const pid_t pid = launch({"--host", "127.0.0.1", "--port", std::to_string(port), "--data-dir",
                            dir.path() + "/data", "--config", config, "--log-level", "debug"},
                           log);
  httplib::Client c("127.0.0.1", port);
  bool up = false;
  // Up to 200 tries with 50 ms between them allow about ten seconds of sleeping for the start.
  for (int i = 0; i < 200 && !up; ++i) {
    auto r = c.Get("/healthz");
    up = r && r->status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(up) << read_file(log);

  auto rc = c.Get("/api/remote_config/");
  ASSERT_TRUE(rc);
  EXPECT_EQ(json::parse(rc->body).at("bot_method"), "old");

  auto guest = c.Get("/user_management/create_random_user/?start_coin=50");
  ASSERT_TRUE(guest) << httplib::to_string(guest.error()) << "\n" << read_file(log);
  const auto token = json::parse(guest->body).at("auth_token").get<std::string>();
  const httplib::Headers auth{{"Authorization", "Token " + token}};
  ASSERT_EQ(c.Post("/user_management/sms/send/", auth, httplib::Params{{"mobile", "09127654321"}})->status,
            200);
  // The server is another process, so the test can't ask a sender object for the code; it reads
  // the first line of the outbox in the data directory, which is one JSON object.
  std::ifstream outbox(dir.path() + "/data/outbox.txt");
  std::string line;
  ASSERT_TRUE(std::getline(outbox, line));
  const auto code = json::parse(line).at("code").get<std::string>();
  ASSERT_EQ(code.size(), 6u);
  auto verified = c.Post("/user_management/sms/verify/", auth,
                         httplib::Params{{"mobile", "09127654321"}, {"code", code}});
  ASSERT_EQ(verified->status, 200);
  // 50 start coins plus the 321 set as prize_mobile in the config file make 371.
  EXPECT_EQ(json::parse(verified->body).at("coin"), 50 + 321);
  ASSERT_EQ(c.Post("/user_management/change_username_pass/", auth,
                   httplib::Params{{"new_password", "a-secret-pass"}})
                ->status,
            200);

  ::kill(pid, SIGTERM);
  // Waiting before reading the log means that everything the server wrote, up to its last line, is
  // searched.
  EXPECT_EQ(wait_exit(pid), 0);
  const auto text = read_file(log);
  // Shows that the log was really captured; with an empty file the three searches for secrets
  // below would pass without proving anything.
  EXPECT_NE(text.find("listening"), std::string::npos);
  EXPECT_EQ(text.find(token), std::string::npos);
  EXPECT_EQ(text.find(code), std::string::npos);
  EXPECT_EQ(text.find("a-secret-pass"), std::string::npos);
}

}  // namespace
}  // namespace norvane::test
