// The mini-game card: icon, colours, lock, difficulty, the free-tries badge and its tap.
#include "ShellTestSupport.h"
#include "engine/ui/image.h"

namespace shell_test {
namespace {

using Zekora::Controllers::GameCardController;
using Zekora::Models::MiniGameTypeModel;

class GameCardTest : public ShellTest {
 protected:
  // Puts a new card on the canvas and runs one 1/60 s frame before handing out its controller.
  // Each call creates another card, so one test can compare several.
  GameCardController* Card() {
    engine::Node* n = world->Instantiate("Common/GameCard", canvas);
    EXPECT_NE(n, nullptr);
    world->Step(1.f / 60);
    return n->GetComponent<GameCardController>();
  }
  // Builds the model shared by these tests. The name has no icon of its own, which leads the card
  // to its fallback sprite, and the colours are RGB hex without a leading sign. An empty
  // difficulty, the default, stands for none given.
  static MiniGameTypeModel Game(bool unlocked, int tries, std::string difficulty = "") {
    MiniGameTypeModel g;
    g.id = 3;
    g.name = "NoSuchGame";
    g.persianName = "نردبان عنکبوت";
    g.color1 = "FF0000";
    g.color2 = "0000FF";
    g.isUnlocked = unlocked;
    g.unlockLevel = 6;
    g.tryingNumber = tries;
    g.difficultyLevel = std::move(difficulty);
    return g;
  }
};

TEST_F(GameCardTest, TapRunsTheActionThatFitsTheLockAndTheTriesLeft) {
  // With a limit of 3, a locked game opens while its tries are below 3: 2 still opens, 3 does not.
  // The badge counts used tries, so 5 is shown as 3/3.
  store().config.numOfFreeTryLockedGames = 3;
  struct Case {
    bool unlocked;
    int tries;
    const char* tap;    // which action a tap runs
    const char* badge;  // "" when hidden
  } cases[] = {
      {true, 9, "open", ""},                                     // unlocked: tries do not matter
      {false, 0, "open", "0/3"},                                 // locked with free tries left
      {false, 2, "open", "2/3"},   {false, 3, "locked", "3/3"},  // the last free try is used
      {false, 5, "locked", "3/3"},  // used more than configured: capped on the badge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unlocked " << c.unlocked << ", tries " << c.tries);
    GameCardController* card = Card();
    // Both actions append to one string, so the comparison below also fails if both run or one
    // runs twice; that would give "openlocked" or "openopen".
    std::string ran;
    card->setCardProperties(
        Game(c.unlocked, c.tries), [&ran] { ran += "open"; }, [&ran] { ran += "locked"; }, false);
    ASSERT_TRUE(Click(card->node()));
    EXPECT_EQ(ran, c.tap);
    EXPECT_EQ(card->tryNumber->node()->activeSelf(), c.badge[0] != '\0');
    if (c.badge[0] != '\0') {
      EXPECT_EQ(card->tryNumber->text(), c.badge);
    }
    EXPECT_EQ(card->lockObj->activeSelf(), !c.unlocked);
    // The card's actions refer to this pass's local string, so the card is removed before that
    // string goes out of scope.
    card->node()->Destroy();
  }
}

TEST_F(GameCardTest, TapActionsAreAddedNotReplacedAndMissingOnesDoNothing) {
  GameCardController* card = Card();
  int owner = 0;
  // This listener is on the button before setCardProperties adds its own. One tap must raise both
  // counters, which shows that the card does not clear listeners set by others.
  card->node()->GetComponent<engine::Button>()->AddListener([&owner] { ++owner; });
  int open = 0;
  card->setCardProperties(
      Game(true, 0), [&open] { ++open; }, nullptr, false);
  ASSERT_TRUE(Click(card->node()));
  EXPECT_EQ(owner, 1);
  EXPECT_EQ(open, 1);

  // Four tries against a limit of 1 select the locked action, which is null here. The tap must
  // still be accepted by the button, and the open count stays at 1 from the first card.
  store().config.numOfFreeTryLockedGames = 1;
  GameCardController* locked = Card();
  locked->setCardProperties(
      Game(false, 4), [&open] { ++open; }, nullptr, false);
  ASSERT_TRUE(Click(locked->node()));
  EXPECT_EQ(open, 1);
}

TEST_F(GameCardTest, LooksOfTheCard) {
  GameCardController* card = Card();
  // A locked card with the last argument true; the second card below reverses both, so grey icon
  // and shine are seen on and off.
  card->setCardProperties(Game(false, 0), nullptr, nullptr, true);
  EXPECT_EQ(card->icon->sprite, "MiniGames/Icons/Unknown");
  EXPECT_EQ(card->name->text(), "نردبان عنکبوت");
  EXPECT_EQ(card->level->text(), "6");
  auto* back = card->node()->GetComponent<engine::Image>();
  EXPECT_TRUE(back->gradient);
  EXPECT_EQ(back->gradientColors[0], engine::Color::FromBytes(255, 0, 0));
  EXPECT_EQ(back->gradientColors[1], engine::Color::FromBytes(0, 0, 255));
  EXPECT_TRUE(back->shine);
  EXPECT_TRUE(card->icon->greyOut);
  EXPECT_FLOAT_EQ(back->color.a, 0.5f);

  GameCardController* open = Card();
  open->setCardProperties(Game(true, 0), nullptr, nullptr, false);
  EXPECT_FALSE(open->icon->greyOut);
  EXPECT_FALSE(open->node()->GetComponent<engine::Image>()->shine);
}

TEST_F(GameCardTest, DifficultyBarsAndLabel) {
  using engine::Color;
  // The number of opaque bars gives the level: one for Easy, two for Normal, three for Hard, with
  // the rest at alpha 125. The labels are written in shaped Arabic glyphs in visual order, last
  // letter first, because the text is compared after shaping. An unknown level such as Extreme
  // hides the part and leaves its label empty.
  struct Case {
    const char* difficulty;
    bool shown;
    const char* label;
    Color bars[3];
  } cases[] = {
      {"Easy",
       true,
       "ﻥﺎﺳﺁ",
       {Color::FromBytes(0, 255, 0), Color::FromBytes(0, 209, 0, 125), Color::FromBytes(0, 209, 0, 125)}},
      {"Normal",
       true,
       "ﻂﺳﻮﺘﻣ",
       {Color::FromBytes(255, 209, 61), Color::FromBytes(255, 209, 61), Color::FromBytes(255, 209, 61, 125)}},
      {"Hard",
       true,
       "ﺭﺍﻮﺷﺩ",
       {Color::FromBytes(255, 0, 0), Color::FromBytes(255, 0, 0), Color::FromBytes(255, 0, 0)}},
      {"Extreme", false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difficulty);
    GameCardController* card = Card();
    card->setCardProperties(Game(true, 0, c.difficulty), nullptr, nullptr, false);
    EXPECT_EQ(card->dificulity->activeSelf(), c.shown);
    EXPECT_EQ(TextOf(card->dificulity->Child(1)), c.label);
    // Child 0 holds the three bars and child 1 the label. Bar colours are compared only for a
    // shown part, since the hidden case lists none.
    for (size_t i = 0; c.shown && i < 3; ++i) {
      EXPECT_EQ(card->dificulity->Child(0)->Child(i)->GetComponent<engine::Image>()->color, c.bars[i]) << i;
    }
  }
  // No difficulty given: the part stays as the template has it.
  GameCardController* card = Card();
  // The look is recorded before the properties are set, so the test depends on no particular
  // template values. An empty difficulty thus differs from an unknown one, which hides the part.
  engine::Color before = card->dificulity->Child(0)->Child(0)->GetComponent<engine::Image>()->color;
  std::string label = TextOf(card->dificulity->Child(1));
  bool shown = card->dificulity->activeSelf();
  card->setCardProperties(Game(true, 0), nullptr, nullptr, false);
  EXPECT_EQ(card->dificulity->Child(0)->Child(0)->GetComponent<engine::Image>()->color, before);
  EXPECT_EQ(TextOf(card->dificulity->Child(1)), label);
  EXPECT_EQ(card->dificulity->activeSelf(), shown);
}

}  // namespace
}  // namespace shell_test
