// A practice play of each moving-object game against a real server: fetched, answered
// through the testing driver (some right, some wrong), recorded, and the record read back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/matches/GameController.h"
#include "client/minigames/moving/DropsAndBucketsController.h"
#include "client/minigames/moving/SwitchController.h"
#include "engine/core/node.h"
#include "engine/testing/driver.h"
#include "tests/client/support/PlayFixture.h"

namespace play_test {
namespace {

using namespace Zekora::Controllers;
using Project::Common::Controllers::DataManager;

class MovingPlay : public PlayFixture<> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    framePause = std::chrono::milliseconds(1);
    OpenClient("moving-client", server.url());
  }
  void TearDown() override { CloseClient(); }
  GameController* Start(const std::string& name, const std::string& difficulty) {
    GameController* game = OpenPractice(name, difficulty);
    if (game == nullptr) return nullptr;
    d.Advance(0.6);
    Shot(name + "_training");
    d.Advance(1.7);
    Shot(name + "_training_later");
    EXPECT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
    EXPECT_TRUE(game->started);
    return game;
  }
  // What the server now keeps of this player and mini-game.
  nlohmann::json ServerEntry(const std::string& name) {
    httplib::Client c(server.url());
    httplib::Headers h{{"Authorization", "Token " + DataManager::gameData->user.token}};
    auto r = c.Get("/api/initial/", h);
    if (!r || r->status != 200) return nullptr;
    auto j = nlohmann::json::parse(r->body, nullptr, false);
    if (!j.is_object() || !j.contains("mini_games")) return nullptr;
    for (auto& g : j["mini_games"])
      if (g.value("name", "") == name) return g;
    return nullptr;
  }

  ServerProcess server;
};

TEST_F(MovingPlay, DropsAreSteeredByTapsAndDragsAndTheResultIsRecorded) {
  GameController* game = Start("DropsAndBuckets", "Easy");
  ASSERT_NE(game, nullptr);
  auto* drops = dynamic_cast<DropsAndBucketsController*>(game->miniGame);
  ASSERT_NE(drops, nullptr);
  const int total = drops->totalItemNumber;
  ASSERT_GT(total, 3);
  int right = 0, wrong = 0;
  for (int item = 0; item < total; ++item) {
    engine::Node* drop = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
          drop = drops->isEnabled && drops->question ? drops->LowestFallingDrop() : nullptr;
          return drop != nullptr && drop->WorldPosition().y < 1400;  // out of the cloud
        },
        10))
        << item;
    const int index = DropsAndBucketsController::IndexOf(drop);
    const int buckets = static_cast<int>(drops->question->allBuckets.size());
    const int expected = drops->question->buckets[static_cast<size_t>(index)];
    const bool answerWrong = item % 3 == 1;
    const int target = answerWrong ? (expected + 1) % buckets : expected;
    engine::Node* bucket = drops->Bucket(target);
    ASSERT_NE(bucket, nullptr);
    if (item == 2) Shot("DropsAndBuckets_play");
    if (item % 2 == 0) {
      ASSERT_TRUE(d.Tap(bucket->Path())) << d.lastError();
    } else {
      const float dx = bucket->WorldPosition().x - drop->WorldPosition().x;
      ASSERT_TRUE(d.Drag(drop->Path(), {dx, 0}, 0.2)) << d.lastError();
    }
    ASSERT_TRUE(RunUntil([&] { return drops->answeredDrops.count(index) != 0; }, 10)) << item;
    if (answerWrong && wrong == 0) {
      d.Advance(0.2);
      Shot("DropsAndBuckets_wrong");
    }
    (answerWrong ? wrong : right) += 1;
  }
  ASSERT_TRUE(Recorded(game));
  d.Advance(2.5);
  Shot("DropsAndBuckets_result");
  EXPECT_EQ(game->ResultText("correct_number"), std::to_string(right));
  EXPECT_EQ(game->ResultText("incorrect_number"), std::to_string(wrong));
  nlohmann::json entry = ServerEntry("DropsAndBuckets");
  ASSERT_TRUE(entry.is_object());
  EXPECT_EQ(entry.value("trying_number", -1), 1) << "the server counted the recorded practice";
}

// The player looks at the next thing coming down. It first runs into two lines on purpose (each
// well after the safe time of the last one), then moves under every star and away from lines.
TEST_F(MovingPlay, SwitchIsSteeredByPressesAndTheResultIsRecorded) {
  GameController* game = Start("Switch", "Easy");
  ASSERT_NE(game, nullptr);
  auto* lanes = dynamic_cast<SwitchController*>(game->miniGame);
  ASSERT_NE(lanes, nullptr);
  ASSERT_TRUE(lanes->question.has_value());
  const int total = lanes->totalPointNumber;
  ASSERT_GT(total, 2);
  const std::string touch = lanes->node()->FindDescendant("touchArea")->Path();
  int plannedHits = 0;
  double lastHit = -100;
  const engine::Node* aimedLine = nullptr;
  bool shotTaken = false, hitShot = false;
  auto centreX = [&] { return lanes->node()->LocalToWorld(lanes->node()->LocalRect().Center()).x; };
  bool finished = RunUntil(
      [&] {
        if (PlaySettings::correctAnswerNumber >= total) return true;
        if (!lanes->canMove || !lanes->question) return false;
        const auto plan = SwitchController::PlanRows(*lanes->question);
        const float ballY = lanes->ball->WorldPosition().y;
        engine::Node* next = nullptr;
        SwitchController::RowPlan nextPlan;
        for (size_t i = 0; i < lanes->lineList->childCount(); ++i) {
          engine::Node* row = lanes->lineList->Child(i);
          if (row->destroyed()) continue;
          const size_t a = static_cast<size_t>(std::stoi(row->name().substr(4)));
          const auto& p = plan[a];
          if (p.type == SwitchController::RowType::Empty || p.type == SwitchController::RowType::Block)
            continue;
          // Lines first: until both planned hits are in, stars are left to chance.
          if (p.type == SwitchController::RowType::Star &&
              (plannedHits < 2 || row->Child(0)->rect.scale.x < 0.999f))
            continue;
          // Where the ball meets it: the barrier or the star, in the middle of the row.
          const float front = row->Child(0)->WorldPosition().y;
          if (front < ballY - 70) continue;  // gone by
          if (next == nullptr || front < next->Child(0)->WorldPosition().y) {
            next = row;
            nextPlan = p;
          }
        }
        if (next == nullptr) return false;
        bool wantRight = lanes->ballIsRight;
        if (nextPlan.type == SwitchController::RowType::Star) {
          wantRight = next->Child(0)->WorldPosition().x > centreX();
        } else {
          const bool lineRight = next->rect.scale.x > 0;
          // Hit on purpose only a line the ball can surely still reach: in its lane already, or
          // far enough up for the move across.
          const bool inLane = lineRight == lanes->ballIsRight;
          const float above = next->Child(0)->WorldPosition().y - ballY;
          const bool reachable = inLane ? above > 100 : above > 350;
          if (next != aimedLine && reachable && plannedHits < 2 && d.world().time() - lastHit > 3) {
            aimedLine = next;
            ++plannedHits;
            lastHit = d.world().time();
          }
          wantRight = next == aimedLine ? lineRight : !lineRight;
        }
        if (wantRight != lanes->ballIsRight) {
          EXPECT_TRUE(d.Tap(touch)) << d.lastError();
        }
        if (!hitShot && lanes->safeMode) {
          d.Advance(0.1);
          Shot("Switch_hit");
          hitShot = true;
        }
        if (!shotTaken && PlaySettings::correctAnswerNumber == 2) {
          Shot("Switch_play");
          shotTaken = true;
        }
        return false;
      },
      120);
  ASSERT_TRUE(finished) << PlaySettings::correctAnswerNumber << " of " << total;
  // The steering here aims at barriers by eye on a random track: it may miss one it aimed at,
  // or meet a track that needs no press, so the checks are on what the game itself counted.
  const int hits = PlaySettings::mistakeAnswerNumber;
  EXPECT_GE(hits, 1) << "the ball ran into at least one barrier on purpose (" << plannedHits << " aimed)";
  EXPECT_LE(hits, plannedHits) << "every barrier hit was one the steering aimed at";
  ASSERT_TRUE(Recorded(game));
  d.Advance(2.5);
  Shot("Switch_result");
  EXPECT_EQ(game->ResultText("correct_number"), std::to_string(total));
  EXPECT_EQ(game->ResultText("incorrect_number"), std::to_string(hits));
  nlohmann::json entry = ServerEntry("Switch");
  ASSERT_TRUE(entry.is_object());
  EXPECT_EQ(entry.value("trying_number", -1), 1) << "the server counted the recorded practice";
}

}  // namespace
}  // namespace play_test
