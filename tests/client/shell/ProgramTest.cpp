// The norvane program run as a player or a developer would: quick plays headless and their
// refusals, scripted runs, and a start on a stored player that leaves the store as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/client/matches/ServerProcess.h"

namespace program_test {
namespace {

namespace fs = std::filesystem;

// Launches the built client through a shell against a real server process, then judges the run by
// what it leaves behind: the exit status, the redirected stderr and stdout, and the stored
// data.xml. The fixture owns the server and one scratch folder, and the tests differ mainly in the
// arguments, step scripts and starting store they put there. Those files are read back whole by
// this helper; one that cannot be opened reads as an empty string, so it shows up as a failed text
// check and not as an exception.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Empty lines are dropped, so a count of the result is a count of lines that say something:
// "a\n\nb\n" gives two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

// The code stays -1 when no normal exit status could be read, which no expected exit code can be
// mistaken for.
struct Outcome {
  int code = -1;
  std::string err;
};

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    dir = fs::temp_directory_path() / ("norvane-program-" + std::to_string(::getpid()));
    // A folder left by an earlier process that had the same id is cleared first, so no old store
    // leaks into this test.
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  void TearDown() override {
    std::error_code ec;
    // Symbolic links are removed without being followed, so clearing a folder made by
    // AssetsWithout leaves the real assets alone. The error code overload keeps a failed clean-up
    // from throwing.
    fs::remove_all(dir, ec);
  }
  // Runs the client with these arguments (and its own data folder); stdout is kept apart.
  Outcome Client(const std::vector<std::string>& args) {
    std::string cmd =
        std::string("'") + NORVANE_CLIENT_BINARY + "' --data-dir '" + (dir / "data").string() + "'";
    // Single quotes carry spaces and double quotes through the shell unchanged; an argument must
    // therefore not contain a single quote itself.
    for (const auto& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    // Blocks until the client has ended, so its files are complete when read below. The result is
    // a wait status and not the exit code: on Linux an exit with 2 arrives as 512, hence the
    // macros.
    int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(dir / "err.txt");
    return r;
  }
  // Each call overwrites the same steps.jsonl, so a second script may be written only once the run
  // using the first is over. The temporary stream closes at the end of its statement, before the
  // path is returned.
  fs::path Script(const std::string& text) {
    fs::path p = dir / "steps.jsonl";
    std::ofstream(p) << text;
    return p;
  }
  play_test::ServerProcess server;
  fs::path dir;
};

// An asset folder like the game's with one mini-game's screen left out: links to everything
// else, so nothing is copied.
fs::path AssetsWithout(const fs::path& root, const std::string& prefab) {
  // A link keeps its target as given, and a relative one would be resolved from the link's own
  // folder, so the assets macro has to be an absolute path.
  const fs::path assets = fs::path(NORVANE_ASSETS_DIR) / "assets";
  fs::create_directories(root / "MiniGames" / "MainPrefabs");
  // MiniGames and MainPrefabs are real folders here because one entry deep inside must be missing;
  // linking either of them whole would bring it back.
  for (const auto& e : fs::directory_iterator(assets))
    if (e.path().filename() != "MiniGames") fs::create_symlink(e.path(), root / e.path().filename());
  for (const auto& e : fs::directory_iterator(assets / "MiniGames"))
    if (e.path().filename() != "MainPrefabs")
      fs::create_symlink(e.path(), root / "MiniGames" / e.path().filename());
  // With prefab "Spider" just Spider.json is skipped. A name that matches nothing leaves the
  // folder complete without any notice.
  for (const auto& e : fs::directory_iterator(assets / "MiniGames" / "MainPrefabs"))
    if (e.path().filename() != prefab + ".json")
      fs::create_symlink(e.path(), root / "MiniGames" / "MainPrefabs" / e.path().filename());
  return root;
}

TEST_F(Program, AQuickPlayThatCannotStartSaysWhyOnOneLineAndFails) {
  const fs::path partial = AssetsWithout(dir / "assets", "Spider");
  struct Case {
    std::string server, name, why;
    std::vector<std::string> extra;
  } cases[] = {
      {"http://127.0.0.1:9", "Spider", "cannot reach the game server at http://127.0.0.1:9", {}},
      {server.url(), "NoSuchGame", "no mini-game named \"NoSuchGame\" in the server's catalogue", {}},
      {server.url(),
       "Spider",
       "the mini-game \"Spider\" has no controller in this build yet",
       {"--assets", partial.string()}},
  };
  for (const auto& c : cases) {
    // Each case starts with no stored player, so an account made by one case cannot change the
    // next. The partial assets lie beside this folder and survive.
    fs::remove_all(dir / "data");
    std::vector<std::string> args{"--headless", "--play-minigame", c.name, "--server",
                                  c.server,     "--run-for",       "20"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome r = Client(args);
    EXPECT_NE(r.code, 0) << c.name;
    auto lines = Lines(r.err);
    // Stops the test here when the count is wrong, since the next line indexes the first entry.
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
  }
}

TEST_F(Program, AHeadlessQuickPlayRunsTheStartUpRequestsAndOpensThePlay) {
  fs::path shot = dir / "spider.png";
  // One JSON step per line; the raw string is interrupted only to put in the screenshot's path.
  fs::path steps = Script(R"({"wait_for": "objMinigameTraining", "timeout": 20}
{"expect_text": ["objMinigameTraining/btnStart/btnStartLabel", "یاد گرفتم!"]}
{"screenshot": ")" + shot.string() +
                          R"("}
)");
  Outcome r = Client(
      {"--headless", "--play-minigame", "Spider", "--server", server.url(), "--script", steps.string()});
  EXPECT_EQ(r.code, 0) << r.err << ReadFile(dir / "out.txt");
  EXPECT_TRUE(fs::exists(shot));
  // A file that exists but holds next to nothing would pass the check above.
  EXPECT_GT(fs::file_size(shot), 1000u);
  // The guest account and the initial data are in the store.
  std::string store = ReadFile(dir / "data" / "data.xml");
  EXPECT_NE(store.find("<isguest>true</isguest>"), std::string::npos) << store.substr(0, 400);
  EXPECT_NE(store.find("<name>Spider</name>"), std::string::npos);
  EXPECT_NE(store.find("<Rule>"), std::string::npos) << "the rules come with the initial data";
}

TEST_F(Program, AScriptStopsAtItsFailingStepAndSaysWhich) {
  // Step 3 is meant to fail after its one second; step 4 stands behind it so that there is
  // something left to stop before.
  fs::path steps = Script(R"({"wait_for": "btnLogin"}
{"tap": "btnLogin"}
{"expect_text": ["cnvLogin/txt_error", "never shown"], "timeout": 1}
{"tap": "btn_back"}
)");
  Outcome r =
      Client({"--headless", "--scene", "welcome", "--server", server.url(), "--script", steps.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find(
          "step 3 (line 3: {\"expect_text\": [\"cnvLogin/txt_error\", \"never shown\"], \"timeout\": 1}): "
          "\"cnvLogin/txt_error\" shows \"\", not \"never shown\" after 1 s"),
      std::string::npos)
      << r.err;

  fs::path bad = Script("{\"tap\": \"btnLogin\"}\n{\"press\": \"x\"}\n");
  r = Client({"--headless", "--scene", "welcome", "--script", bad.string()});
  // A script that cannot be understood ends with 2, while a step that fails during the run ends
  // with 1. The first line here is valid, so the message must point at the second.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("line 2: unknown step \"press\""), std::string::npos) << r.err;
}

TEST_F(Program, StartingOnAStoredPlayerLeavesTheStoreIntact) {
  // A real player of this server, so the home screen's start-up requests are answered and the
  // stored token stays valid.
  httplib::Client c("127.0.0.1", server.port());
  auto guest = c.Get("/user_management/create_random_user/");
  ASSERT_TRUE(guest && guest->status == 200);
  const auto reply = nlohmann::json::parse(guest->body);
  const std::string token = reply.at("auth_token").get<std::string>();
  const std::string name = reply.at("username").get<std::string>();
  const std::string store = R"(<?xml version="1.0" encoding="utf-8"?>
<GameData xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <User><username>)" + name +
                            R"(</username><token>)" + token + R"(</token><coin>4321</coin></User>
  <LocalData><numberOfPlayedGames>12</numberOfPlayedGames></LocalData>
</GameData>
)";
  for (const std::string scene : {"", "welcome", "game"}) {
    // Every scene begins from the same written store, so damage done by one start cannot be hidden
    // or caused by another.
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "data.xml") << store;
    std::vector<std::string> args{"--headless", "--server", server.url(), "--run-for", "5"};
    if (!scene.empty()) args.insert(args.end(), {"--scene", scene});
    Outcome r = Client(args);
    EXPECT_EQ(r.code, 0) << scene << ": " << r.err;
    std::string after = ReadFile(dir / "data" / "data.xml");
    // Searches for single elements and not for the whole text, because the client may rewrite the
    // file with more data around them.
    EXPECT_NE(after.find("<token>" + token + "</token>"), std::string::npos) << scene << "\n" << after;
    EXPECT_NE(after.find("<username>" + name + "</username>"), std::string::npos) << scene;
    EXPECT_NE(after.find("<numberOfPlayedGames>12</numberOfPlayedGames>"), std::string::npos) << scene;
  }
}

}  // namespace
}  // namespace program_test
