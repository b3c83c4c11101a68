/*
 * Checks that the rules page makes one row for each stored string, in the stored order, as text or
 * as a picture depending on the string's prefix.
 */
#include "MiniGameTestSupport.h"
#include "client/minigames/GameRuleController.h"
#include "client/shell/SmallControllers.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using GameRules = MiniGameTest;

TEST_F(GameRules, TextLinesAndPicturesInTheStoredOrder) {
  Zekora::Controllers::RegisterShellComponents();
  auto& data = *Project::Common::Controllers::DataManager::gameData;
  // The image_url: prefix selects a picture row. The check looks for the RawImage component only,
  // so it does not depend on a picture being loaded.
  data.gameRules = {"قانون اول", "image_url:http://127.0.0.1:9/rule.png", "قانون دوم"};
  engine::Node* page = canvas->CreateChild("rules");
  page->AddComponent<Zekora::Controllers::GameRuleController>();
  world->Step(0);
  ASSERT_EQ(page->childCount(), 3u);
  EXPECT_EQ(page->Child(0)->Child(1)->GetComponent<engine::Text>()->text(), "قانون اول");
  EXPECT_NE(page->Child(1)->GetComponent<engine::RawImage>(), nullptr) << "a picture row";
  EXPECT_EQ(page->Child(2)->Child(1)->GetComponent<engine::Text>()->text(), "قانون دوم");
}

}  // namespace
}  // namespace minigame_test
