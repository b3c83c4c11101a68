// The game screen's practice play against a real server through a misbehaving proxy, with
// the fault striking just as the result is recorded: the result is never lost, the screen
// shows the check-connection message, the store stays whole, and the result is recorded when
// the player tries again once the server is back.
#include <gtest/gtest.h>

#include "FaultProxy.h"
#include "ServerProcess.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/GameController.h"
#include "client/matches/TimerController.h"
#include "client/minigames/spider/SpiderController.h"
#include "engine/core/node.h"
#include "engine/testing/driver.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "tests/client/support/PlayFixture.h"

namespace {

using namespace Zekora::Controllers;
using faults::ProxyMode;
using Project::Common::Controllers::DataManager;

struct RecordFault {
  const char* name;
  ProxyMode mode;
  // Record requests that reach the server before the player retries, at least: the HTTP
  // client may itself send once more on a connection that closed without a reply.
  int delivered;
};

class PracticeUnderFault : public play_test::PlayFixture<::testing::TestWithParam<RecordFault>> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ready()) << "norvane-server did not start";
    const std::string url = server.url();
    proxy = std::make_unique<faults::FaultProxy>(std::stoi(url.substr(url.rfind(':') + 1)));
    OpenClient("practice-faults", proxy->url(), play_test::Media::None);
    Zekora::Web::WebService::timeoutSeconds = 7.0;
    proxy->set_delay_ms(4000);
  }
  void TearDown() override {
    CloseClient();
    Zekora::Web::WebService::timeoutSeconds = 7.0;
    proxy.reset();
  }
  std::vector<engine::Node*> Shown(GameController* game, const std::string& name) {
    engine::Node* root = game->node();
    while (root->parent() != nullptr) root = root->parent();
    std::vector<engine::Node*> out;
    Collect(root, name, out);
    return out;
  }
  static std::string TextIn(engine::Node* n) {
    auto* t = n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
    return t != nullptr ? t->text() : std::string("<no text>");
  }
  void ExpectStoreWhole() {
    Zekora::Models::GameData loaded;
    std::string error;
    ASSERT_TRUE(Zekora::Models::GameData::Load(loaded, error)) << error;
    EXPECT_EQ(loaded.ToXmlText(), DataManager::gameData->ToXmlText());
  }

  play_test::ServerProcess server;
  std::unique_ptr<faults::FaultProxy> proxy;
};

TEST_P(PracticeUnderFault, TheResultIsKeptAndRecordedOnTheRetry) {
  const RecordFault c = GetParam();
  const std::string record = "/minigame/add_exercise_record/";
  GameController* game = OpenPractice("Spider", "Normal");
  ASSERT_NE(game, nullptr);
  // The play's clock follows the test's clock, so the recorded time is the time these taps took.
  game->timer->now = [this] { return static_cast<double>(d.world().time()); };
  d.Advance(0.1);
  ASSERT_TRUE(d.Tap("Canvas/objMinigameTraining/btnStart")) << d.lastError();
  auto* spider = dynamic_cast<SpiderController*>(game->miniGame);
  ASSERT_NE(spider, nullptr);

  int delivered = 0;
  // The fault strikes only the recording of the result.
  proxy->set_only(record);
  proxy->set_mode(c.mode);
  // A short time-out while replies are held back 4 s: each send gives up long before its reply.
  if (c.mode == ProxyMode::Slow) Zekora::Web::WebService::timeoutSeconds = 1.0;
  const int total = static_cast<int>(game->questions.size());
  for (int q = 0; q < total; ++q) {
    ASSERT_TRUE(RunUntil([spider] { return spider->isEnabled && spider->question.has_value(); }, 10)) << q;
    // A second a question: quick, but no quicker than the server believes a hand.
    d.Advance(1.0);
    ASSERT_TRUE(d.Tap(spider->ThreadButton(spider->question->trueAnswer)->Path())) << d.lastError();
    d.Advance(0.1);
  }

  {
    // Both sends of the record failed: the screen offers to try again.
    std::vector<engine::Node*> dialogs;
    ASSERT_TRUE(RunUntil([&] {
      dialogs = Shown(game, "simple_dialog");
      return !dialogs.empty();
    }));
    EXPECT_EQ(TextIn(dialogs.front()->FindDescendant("title")), "خطا در ارتباط");
    EXPECT_FALSE(game->finishCanvas->activeSelf());
    delivered = proxy->delivered(record);
    if (c.delivered == 0) {
      EXPECT_EQ(delivered, 0);
    } else {
      EXPECT_GE(delivered, c.delivered);
    }
    ExpectStoreWhole();
    // The server is back; the player taps "try again".
    proxy->set_mode(ProxyMode::Pass);
    Zekora::Web::WebService::timeoutSeconds = 7.0;
    auto* retry = dialogs.front()->FindDescendant("btn_ok")->GetComponent<engine::Button>();
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->Click());
  }
  ASSERT_TRUE(Recorded(game));
  d.Advance(2.5);
  EXPECT_EQ(proxy->delivered(record), delivered + 1);
  engine::Node* rows = game->scoresList->FindDescendant("rows");
  ASSERT_NE(rows, nullptr);
  size_t live = 0;
  for (size_t i = 0; i < rows->childCount(); ++i) live += !rows->Child(i)->destroyed();
  EXPECT_GE(live, 1u);  // the player's own record is listed
  EXPECT_TRUE(Shown(game, "simple_dialog").empty());
  ExpectStoreWhole();
}

INSTANTIATE_TEST_SUITE_P(
    Network, PracticeUnderFault,
    ::testing::Values(RecordFault{"ServerGone", ProxyMode::Gone, 0},
                      RecordFault{"Answer500", ProxyMode::Answer500, 0},
                      RecordFault{"DroppedAfterDelivery", ProxyMode::DropAfterDelivery, 2},
                      RecordFault{"ReplyAfterTimeOut", ProxyMode::Slow, 2}),
    [](const ::testing::TestParamInfo<RecordFault>& info) { return std::string(info.param.name); });

}  // namespace
