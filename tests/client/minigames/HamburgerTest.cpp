/*
 * Plays the burger-building game from its prefab. A model burger is shown until the ready button
 * replaces it with the plates of the bottom layer; each pick then drops the right layer on the
 * rebuilt burger and brings the plates of the next. The helpers read and click the live node tree,
 * so the tests have to advance time between picks for layers to land and plates to change.
 * Verdicts, marks and the finish are read from the recording runner and totals from PlaySettings.
 */
#include "MiniGameTestSupport.h"
#include "client/minigames/hamburger/HamburgerController.h"
#include "client/shell/SmallControllers.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

// Each inner list of burger holds the plates offered for one layer, bottom layer first, and
// true_answers names the right one at the same index. A name can return where it is wrong: meat is
// offered for the bottom layer but is right only for the second.
const char* kBurger =
    R"({"burger":[["bread2","bread1","meat"],["cheese","meat","tomato"],["s1","lettuce","egg"],["onion","pickle","tomato"]],)"
    R"("true_answers":["bread1","meat","s1","tomato"]})";
// None of its right layers occurs among the first burger's right layers, so a picture left over
// from the first would be noticed.
const char* kSecondBurger =
    R"({"burger":[["bread3","meat"],["egg","cheese"],["onion","lettuce"],["s2","pickle"]],)"
    R"("true_answers":["bread3","cheese","lettuce","pickle"]})";

class HamburgerPlay : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    RegisterShellComponents();
  }
  // Each string becomes one question with four items, matching the four layers in the data; two
  // strings therefore make a play of eight.
  HamburgerController* Load(const std::vector<std::string>& datas) {
    engine::Node* n = world->Instantiate("MiniGames/MainPrefabs/Hamburger", canvas);
    EXPECT_NE(n, nullptr);
    auto* h = Attach(n->GetComponent<HamburgerController>());
    std::vector<QuestionModel> qs;
    for (size_t i = 0; i < datas.size(); ++i)
      qs.push_back({static_cast<int>(i) + 1, datas[i], false, false, 4});
    h->GoToGame(0, qs, {}, 0, 0, 0);
    world->Step(0);
    return h;
  }
  // Skips plates that are destroyed but still listed as children, and returns null when no live
  // plate carries the name.
  engine::Node* Plate(HamburgerController* h, const std::string& name) {
    for (size_t i = 0; i < h->hamburgerItems->childCount(); ++i) {
      engine::Node* p = h->hamburgerItems->Child(i);
      if (!p->destroyed() && p->name() == "plate_" + name) return p;
    }
    return nullptr;
  }
  // True means that the plate exists and its button took the click, not that the game counted the
  // pick: a tap during the marks also returns true.
  bool Pick(HamburgerController* h, const std::string& name) {
    engine::Node* p = Plate(h, name);
    return p != nullptr && p->GetComponent<engine::Button>()->Click();
  }
  // The rebuilt burger's layers, bottom first: picture and resting height.
  std::vector<std::pair<std::string, float>> Built(HamburgerController* h) {
    std::vector<std::pair<std::string, float>> out;
    for (size_t i = 0; i < h->selectedHamburgerItems->childCount(); ++i) {
      engine::Node* l = h->selectedHamburgerItems->Child(i);
      if (l->destroyed()) continue;
      std::string sprite = l->GetComponent<engine::Image>()->sprite;
      // Keeps the part after the last slash, so MiniGames/Content/Hamburger/meat becomes meat.
      out.push_back({sprite.substr(sprite.rfind('/') + 1), l->rect.anchoredPosition.y});
    }
    return out;
  }
  static bool Ready(HamburgerController* h) { return h->btnReady->GetComponent<engine::Button>()->Click(); }
};

// Picture names are built from the layer name: a T is added to the bottom bread for the top bun,
// and a P for the picture on a plate.
TEST_F(HamburgerPlay, TheModelIsShownUntilReadyThenThePlatesOfTheBottomLayer) {
  auto* h = Load({kBurger});
  EXPECT_TRUE(h->btnReady->activeSelf());
  EXPECT_TRUE(h->hamburgerFirst->activeSelf());
  std::vector<std::string> model;
  for (size_t i = 0; i < h->hamburgerFirst->childCount(); ++i)
    model.push_back(h->hamburgerFirst->Child(i)->GetComponent<engine::Image>()->sprite);
  EXPECT_EQ(model, (std::vector<std::string>{
                       "MiniGames/Content/Hamburger/bread1", "MiniGames/Content/Hamburger/meat",
                       "MiniGames/Content/Hamburger/s1", "MiniGames/Content/Hamburger/tomato",
                       "MiniGames/Content/Hamburger/bread1T"}))
      << "the layers bottom first, then the top bun of the same bread";
  EXPECT_EQ(h->hamburgerItems->childCount(), 0u) << "no plates while memorising";

  ASSERT_TRUE(Ready(h));
  world->Step(0);
  EXPECT_FALSE(h->btnReady->activeSelf());
  EXPECT_FALSE(h->hamburgerFirst->activeSelf());
  ASSERT_NE(Plate(h, "bread2"), nullptr);
  ASSERT_NE(Plate(h, "bread1"), nullptr);
  ASSERT_NE(Plate(h, "meat"), nullptr);
  EXPECT_EQ(Plate(h, "meat")->Child(0)->GetComponent<engine::Image>()->sprite,
            "MiniGames/Content/Hamburger/meatP");
  EXPECT_FLOAT_EQ(Plate(h, "meat")->GetComponent<engine::CanvasGroup>()->alpha, 0) << "plates fade in";
  Advance(0.5);
  EXPECT_NEAR(Plate(h, "meat")->GetComponent<engine::CanvasGroup>()->alpha, 1, 1e-3);
}

TEST_F(HamburgerPlay, FourLayersLandTwentyApartAndTheTopBunClosesTheBurgerAtTheEnd) {
  auto* h = Load({kBurger});
  ASSERT_TRUE(Ready(h));
  for (const char* layer : {"bread1", "meat", "s1", "tomato"}) {
    ASSERT_TRUE(Pick(h, layer)) << layer;
    // Each pick gets 1.05 s, after which the next layer's plate can be clicked. Layer i comes to
    // rest at 1 + 20 * i, so the four lie at 1, 21, 41 and 61 and the bun at 81.
    Advance(1.05);
  }
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 4);
  EXPECT_EQ(runner.finishes, 1);
  EXPECT_EQ(runner.finishCategory, "multi_items");
  EXPECT_EQ(Built(h).size(), 4u) << "the top bun comes half a second after the end";
  // The finish is reported while the burger still has four layers, so the bun needs this extra
  // time to appear and settle at full scale.
  Advance(1.6);
  using L = std::pair<std::string, float>;
  EXPECT_EQ(Built(h),
            (std::vector<L>{{"bread1", 1}, {"meat", 21}, {"s1", 41}, {"tomato", 61}, {"bread1T", 81}}));
  EXPECT_NEAR(h->selectedHamburgerItems->Child(4)->rect.scale.y, 1, 1e-3);
}

TEST_F(HamburgerPlay, AWrongPickMarksBothPlatesAndTheRightLayerStillDrops) {
  auto* h = Load({kBurger});
  ASSERT_TRUE(Ready(h));
  ASSERT_TRUE(Pick(h, "bread2"));
  EXPECT_EQ(runner.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(runner.Count("AddDelay"), 1u);
  ASSERT_EQ(runner.markPauses.size(), 1u);
  EXPECT_EQ(runner.markPauses[0], std::optional<float>(1.f));
  EXPECT_EQ(runner.markFalseCounts[0], 1u);
  EXPECT_EQ(runner.markTrueCounts[0], 1u) << "the bread1 plate is shown as the right one";
  EXPECT_TRUE(Built(h).empty()) << "nothing drops while the marks are shown";
  ASSERT_TRUE(Pick(h, "bread1")) << "a plate is still there";
  EXPECT_EQ(runner.iconVerdicts.size(), 1u) << "taps during the marks are dropped";
  // 1.1 s is just past the one-second marks, when the layer is added. The next second brings the
  // plates of the second layer; tomato was not offered for the first, so its plate proves the
  // change.
  Advance(1.1);
  ASSERT_EQ(Built(h).size(), 1u);
  EXPECT_EQ(Built(h)[0].first, "bread1") << "the right layer, not the picked one";
  Advance(1.0);
  EXPECT_NE(Plate(h, "tomato"), nullptr) << "the next layer's plates";
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
}

// The loop checks the rule by name alone, using y only as above zero or not. The heights
// themselves are read from live plates, which takes two right picks because the first sauce is
// offered in the third layer.
TEST_F(HamburgerPlay, SaucePlatesShowTheirBottleHigher) {
  struct Case {
    const char* name;
    float y;
  };
  for (const Case& c : {Case{"s1", 50}, Case{"s2", 50}, Case{"s3", 50}, Case{"meat", 0}, Case{"bread1", 0}}) {
    EXPECT_EQ(HamburgerController::IsTallPlate(c.name), c.y > 0) << c.name;
  }
  auto* h = Load({kBurger});
  ASSERT_TRUE(Ready(h));
  ASSERT_TRUE(Pick(h, "bread1"));
  Advance(1.05);
  ASSERT_TRUE(Pick(h, "meat"));
  Advance(1.05);
  ASSERT_NE(Plate(h, "s1"), nullptr);
  EXPECT_FLOAT_EQ(Plate(h, "s1")->Child(0)->rect.anchoredPosition.y, 50);
  EXPECT_FLOAT_EQ(Plate(h, "egg")->Child(0)->rect.anchoredPosition.y, 0);
}

// After the fourth pick the game goes back to the memorising stage: the first burger is cleared
// and the second model shown. The ready button is needed again before a plate exists to pick, and
// the finish waits for the eighth layer.
TEST_F(HamburgerPlay, TheSecondBurgerIsShownToMemoriseAndOnlyTheLastGetsATopBun) {
  auto* h = Load({kBurger, kSecondBurger});
  EXPECT_EQ(h->totalItemNumber, 8);
  ASSERT_TRUE(Ready(h));
  for (const char* layer : {"bread1", "meat", "s1", "tomato"}) {
    ASSERT_TRUE(Pick(h, layer)) << layer;
    Advance(1.05);
  }
  EXPECT_EQ(runner.finishes, 0);
  EXPECT_TRUE(h->btnReady->activeSelf()) << "the next burger waits to be memorised";
  EXPECT_TRUE(h->hamburgerFirst->activeSelf());
  EXPECT_EQ(h->hamburgerFirst->Child(0)->GetComponent<engine::Image>()->sprite,
            "MiniGames/Content/Hamburger/bread3");
  EXPECT_EQ(Plate(h, "bread3"), nullptr) << "its plates come with the ready button";
  EXPECT_TRUE(Built(h).empty()) << "the first burger went with its question, without a top bun";
  ASSERT_TRUE(Ready(h));
  for (const char* layer : {"bread3", "cheese", "lettuce", "pickle"}) {
    ASSERT_TRUE(Pick(h, layer)) << layer;
    Advance(1.05);
  }
  Advance(1.6);
  EXPECT_EQ(runner.finishes, 1);
  using L = std::pair<std::string, float>;
  EXPECT_EQ(Built(h), (std::vector<L>{
                          {"bread3", 1}, {"cheese", 21}, {"lettuce", 41}, {"pickle", 61}, {"bread3T", 81}}));
}

}  // namespace
}  // namespace minigame_test
