// The real store code with its file calls failing: the game goes on, the last good data.xml
// stays whole and readable, each kind of failure is logged once, and saving works again as
// soon as the disk does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FailingCalls.h"
#include "client/core/store/AtomicFile.h"
#include "client/core/store/DataManager.h"
#include "client/core/store/GameData.h"
#include "engine/core/log.h"
#include "tools/store-torture/StoreTorture.h"

namespace {

using Project::Common::Controllers::DataManager;
using Zekora::Models::GameData;
namespace fs = std::filesystem;

class StoreUnderFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "norvane-faults-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    folder_ = tmpl;
    DataManager::SetDataFolder(folder_);
  }
  void TearDown() override {
    faults::Disarm();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string OnDisk() const {
    faults::Suspend working;
    std::string text, error;
    EXPECT_TRUE(Zekora::Store::ReadWholeFile(GameData::path, text, error)) << error;
    return text;
  }
  // The file loads through the store's own reader and holds exactly `expected`.
  void ExpectStore(const GameData& expected) const {
    faults::Suspend working;
    GameData loaded;
    std::string error;
    ASSERT_TRUE(GameData::Load(loaded, error)) << error;
    EXPECT_EQ(loaded.localData.numberOfPlayedGames, expected.localData.numberOfPlayedGames);
    EXPECT_TRUE(OnDisk() == expected.ToXmlText()) << "data.xml is not the last good state";
  }
  std::vector<std::string> Beside() const {
    faults::Suspend working;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename() != "data.xml") names.push_back(e.path().filename());
    return names;
  }
  static size_t Lines(const engine::LogCapture& log, const std::string& fragment) {
    size_t n = 0;
    for (const auto& l : log.lines())
      if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
  }

  std::string folder_;
};

struct FailureCase {
  faults::Call call;
  int error;
};

class EveryCallFails : public StoreUnderFaults, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EveryCallFails, GameGoesOnOnTheLastGoodStoreAndSavesAgainAfterwards) {
  const FailureCase c = GetParam();
  const GameData good = Zekora::Tools::TortureState(1);
  ASSERT_TRUE(DataManager::SetDb(good));

  engine::LogCapture log;
  faults::FailAlways(folder_, c.call, c.error);
  // Many screens save after every change; a minute of play on a broken disk.
  for (int frame = 2; frame < 60; ++frame) {
    DataManager::gameData = Zekora::Tools::TortureState(frame);
    std::string why;
    EXPECT_FALSE(DataManager::gameData->Save(&why));
    EXPECT_NE(why.find(std::strerror(c.error)), std::string::npos) << why;
  }
  EXPECT_GT(faults::FailuresInjected(), 0);
  EXPECT_EQ(Lines(log, "Saving data.xml failed"), 1u) << "one line for the whole outage";
  EXPECT_EQ(Lines(log, std::strerror(c.error)), 1u);
  ExpectStore(good);
  EXPECT_TRUE(Beside().empty()) << "a failed save left " << Beside().front();

  faults::Disarm();
  const GameData next = Zekora::Tools::TortureState(60);
  DataManager::gameData = next;
  EXPECT_TRUE(DataManager::gameData->Save());
  ExpectStore(next);
  EXPECT_EQ(Lines(log, "data.xml is saved again"), 1u);

  // A second outage of the same kind is news again.
  faults::FailAlways(folder_, c.call, c.error);
  EXPECT_FALSE(Zekora::Tools::TortureState(61).Save());
  EXPECT_EQ(Lines(log, "Saving data.xml failed"), 2u);
  ExpectStore(next);
}

std::string CaseName(const ::testing::TestParamInfo<FailureCase>& info) {
  return std::string(faults::CallName(info.param.call)) + (info.param.error == ENOSPC ? "_ENOSPC" : "_EIO");
}

INSTANTIATE_TEST_SUITE_P(
    Store, EveryCallFails,
    ::testing::Values(FailureCase{faults::Call::Open, ENOSPC}, FailureCase{faults::Call::Open, EIO},
                      FailureCase{faults::Call::Write, ENOSPC}, FailureCase{faults::Call::Write, EIO},
                      FailureCase{faults::Call::Fsync, ENOSPC}, FailureCase{faults::Call::Fsync, EIO},
                      FailureCase{faults::Call::Rename, ENOSPC}, FailureCase{faults::Call::Rename, EIO}),
    CaseName);

TEST_F(StoreUnderFaults, DifferentKindsOfFailureAreEachLoggedOnce) {
  ASSERT_TRUE(DataManager::SetDb(Zekora::Tools::TortureState(1)));
  engine::LogCapture log;
  for (int round = 0; round < 3; ++round) {
    faults::FailAlways(folder_, faults::Call::Write, ENOSPC);
    EXPECT_FALSE(Zekora::Tools::TortureState(2).Save());
    faults::FailAlways(folder_, faults::Call::Fsync, EIO);
    EXPECT_FALSE(Zekora::Tools::TortureState(3).Save());
  }
  EXPECT_EQ(Lines(log, "Saving data.xml failed"), 2u);
  EXPECT_EQ(Lines(log, std::strerror(ENOSPC)), 1u);
  EXPECT_EQ(Lines(log, std::strerror(EIO)), 1u);
}

// Random failures and short writes over hundreds of saves: after each one the file is the
// state that save wrote when it reported success, and the last good one when it did not.
TEST_F(StoreUnderFaults, RandomFailuresNeverCostTheLastGoodState) {
  GameData lastGood = Zekora::Tools::TortureState(0);
  ASSERT_TRUE(lastGood.Save());
  int failed = 0, saved = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    faults::FailAtRandom(folder_, 0.15, seed);
    for (int i = 1; i <= 100; ++i) {
      const GameData next = Zekora::Tools::TortureState(static_cast<std::int64_t>(seed) * 1000 + i);
      if (next.Save()) {
        lastGood = next;
        ++saved;
      } else {
        ++failed;
      }
      ExpectStore(lastGood);
      ASSERT_TRUE(Beside().empty()) << "after save " << i << " of seed " << seed;
    }
  }
  faults::Disarm();
  // Both outcomes happened, or the run proved nothing.
  EXPECT_GT(failed, 20);
  EXPECT_GT(saved, 20);
  const GameData after = Zekora::Tools::TortureState(99999);
  EXPECT_TRUE(after.Save());
  ExpectStore(after);
}

}  // namespace
