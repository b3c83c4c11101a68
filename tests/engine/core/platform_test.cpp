/*
 * Tests the platform services and the program loop around them. The first part covers where data
 * is kept, how the device identifier survives a new Platform object, and which addresses may be
 * opened. The second part runs a whole App headless with command-line flags and checks its exit
 * code and frame count. App tests use the process-wide platform object, so its quit state has to
 * be reset between them.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "asset_fixture.h"
#include "engine/app/app.h"
#include "engine/core/assets.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  std::string path;
  TempDir() {
    // A named, writable string is needed because mkdtemp replaces the X's in place.
    std::string t = (fs::temp_directory_path() / "norvane-data-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(Platform, DataFolderComesFromTheFlagThenTheEnvironment) {
  TempDir a, b;
  // The "env" folder does not exist yet, so the check below proves that DataDir creates it. The
  // variable belongs to the whole process and is removed at the end for the sake of later tests.
  setenv("NORVANE_DATA_DIR", (a.path + "/env").c_str(), 1);
  Platform fromEnv;
  EXPECT_EQ(fromEnv.DataDir(), a.path + "/env");
  EXPECT_TRUE(fs::is_directory(a.path + "/env")) << "made on first use";
  Platform fromFlag;
  // The environment variable is still set here, so this shows that the flag wins over it.
  fromFlag.SetDataDir(b.path + "/flag");
  EXPECT_EQ(fromFlag.DataDir(), b.path + "/flag");
  unsetenv("NORVANE_DATA_DIR");
}

TEST(Platform, DeviceIdentifierIsMadeOnceAndKept) {
  TempDir d;
  std::string first;
  {
    // The first object dies with this block, so the next one can get the same identifier only from
    // the data folder.
    Platform p;
    p.SetDataDir(d.path);
    first = p.DeviceUniqueIdentifier();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(p.DeviceUniqueIdentifier(), first);
  }
  Platform again;  // a new run of the program
  again.SetDataDir(d.path);
  EXPECT_EQ(again.DeviceUniqueIdentifier(), first);

  // The temporary stream is closed at the end of this statement, so the bad content is on disk
  // before the next Platform reads it.
  std::ofstream(d.path + "/device_id") << "not an id";
  Platform damaged;
  damaged.SetDataDir(d.path);
  std::string fresh = damaged.DeviceUniqueIdentifier();
  EXPECT_EQ(fresh.size(), 32u);
  EXPECT_NE(fresh, "not an id");
  Platform after;
  after.SetDataDir(d.path);
  EXPECT_EQ(after.DeviceUniqueIdentifier(), fresh) << "the replacement is kept";

  TempDir other;
  Platform elsewhere;
  elsewhere.SetDataDir(other.path);
  // The identifier belongs to the data folder, so a different folder gets a different one.
  EXPECT_NE(elsewhere.DeviceUniqueIdentifier(), fresh);
}

TEST(Platform, OpensOnlyWebStoreMailAndPhoneAddresses) {
  Platform p;
  std::vector<std::string> launched;
  // Stands in for the system opener: nothing is launched, and each address that gets through is
  // recorded.
  p.SetUrlOpener([&](const std::string& u) {
    launched.push_back(u);
    return true;
  });
  struct Case {
    const char* url;
    bool opens;
  } cases[] = {
      {"https://norvane.example/rules", true},
      {"http://example.com/?a=1&b=2", true},
      {"mailto:support@norvane.example", true},
      {"market://details?id=com.norvane", true},
      {"tel:+989120000000", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://x.example/\nrm -rf /", false},
      {"https://", false},
      {"", false},
      {"; xdg-open https://evil.example", false},
  };
  // Besides the scheme, a line break inside the address or a missing host is enough for a refusal.
  for (auto& c : cases) EXPECT_EQ(p.OpenURL(c.url), c.opens) << c.url;
  EXPECT_EQ(launched.size(), 5u);
  // Only the five accepted addresses are logged, in the order they were opened.
  EXPECT_EQ(p.openedUrls(), launched);
}

// The program loop: fixed steps headless, stops at --run-for or on quit.
struct AppFixture : ::testing::Test {
  testing_support::TempAssets assets;
  TempDir data;
  void SetUp() override {
    assets.Write("Scenes/idle.json", R"({"nodes": [{"name": "root"}]})");
    // A quit request left from an earlier run would end the next loop early, so it is cleared
    // before and after each test.
    GetPlatform().ResetQuit();
  }
  void TearDown() override { GetPlatform().ResetQuit(); }
  int Run(std::vector<std::string> args, App& app) {
    // Takes the program-name slot that argument parsing expects first. It has to come before the
    // pointers are collected, because inserting moves the strings.
    args.insert(args.begin(), "norvane");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app.Run(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(AppFixture, RunsHeadlessForTheGivenTimeAndUsesTheDataFolder) {
  App app;
  int code = Run({"--headless", "--scene", "idle", "--run-for", "0.5", "--data-dir", data.path}, app);
  EXPECT_EQ(code, 0);
  // 0.5 s at 60 steps per second is 30 frames, whatever time the test really takes.
  EXPECT_EQ(app.world().frameCount(), 30) << "fixed 1/60 s steps";
  EXPECT_EQ(app.world().sceneName(), "idle");
  EXPECT_EQ(GetPlatform().DataDir(), data.path);
  EXPECT_TRUE(app.backend().IsHeadless());
}

TEST_F(AppFixture, QuitEndsTheLoopAndBadStartsFail) {
  struct Quitter : Behaviour {
    int frames = 0;
    void Update(float) override {
      // The frame that asks to quit is still finished and counted, so frameCount ends at 7.
      if (++frames == 7) GetPlatform().Quit();
    }
  };
  ComponentRegistry::Global().Register<Quitter>("TestQuitter");
  assets.Write("Scenes/quits.json", R"({"nodes": [{"name": "q", "components": [{"type": "TestQuitter"}]}]})");
  App app;
  EXPECT_EQ(Run({"--headless", "--scene", "quits", "--data-dir", data.path}, app), 0);
  EXPECT_EQ(app.world().frameCount(), 7);

  App missing;
  // A scene that cannot be loaded ends the run with code 1 instead of looping over an empty world.
  EXPECT_EQ(Run({"--headless", "--scene", "no_such_scene", "--data-dir", data.path}, missing), 1);
  App shot;
  EXPECT_NE(Run({"--headless", "--scene", "idle", "--run-for", "0.1", "--screenshot", data.path + "/x.png",
                 "--data-dir", data.path},
                shot),
            0)
      << "the headless backend cannot take a screenshot, and says so";
  App badFlag;
  // A negative run time is rejected as a bad argument.
  EXPECT_NE(Run({"--headless", "--run-for", "-3"}, badFlag), 0);
}

}  // namespace
}  // namespace engine
