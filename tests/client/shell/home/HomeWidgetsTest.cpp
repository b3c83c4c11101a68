// The home screen's widgets on small fixtures: the exercise list and its paid tries, the
// avatar figure, and the tab view's snapping.
#include <gtest/gtest.h>

#include "client/core/web/WebService.h"
#include "client/matches/PlaySettings.h"
#include "client/matches/exercises/MiniGamesListController.h"
#include "client/shell/HomeController.h"
#include "client/shell/home/HomeComponents.h"
#include "client/shell/home/TabViewScroll.h"
#include "client/social/avatar/AvatarController.h"
#include "engine/input/input.h"
#include "engine/render/sdl/media_install.h"
#include "engine/ui/image.h"
#include "tests/client/shell/ShellTestSupport.h"

namespace home_test {
namespace {

using namespace Zekora::Controllers;
using engine::Node;
using Zekora::Models::MiniGameTypeModel;

// Tests the home widgets on a bare canvas with no server and no full scene, stepping the world by
// hand. Tests fill store() directly, build the page through ExerciseList, and read the nodes back
// through Sections. Loading a scene is recorded and not carried out, so a started play shows up in
// the scene list and in the static play settings.
class HomeWidgets : public shell_test::ShellTest {
 protected:
  void SetUp() override {
    engine::media::Install();
    ShellTest::SetUp();
    RegisterHomeComponents();
    // Plays are refused unless the start-up has finished, so the tests that start one need this
    // status; the refusal itself is tested by changing it.
    HomeController::initializingStatus.value = "initialized";
    HomeController::loadScene = [this](engine::World&, const std::string& s) { scenes.push_back(s); };
  }
  void TearDown() override {
    HomeController::loadScene = nullptr;
    HomeController::initializingStatus.value = "notStarted";
    ShellTest::TearDown();
  }
  // Builds a catalogue entry whose id shows in its titles, so id 9 can be recognised in the lock
  // dialog. The unlock level 7 and the 45 seconds are repeated in assertions below and must change
  // together with them.
  static MiniGameTypeModel Game(int id, int brainType, bool unlocked = true, int tries = 0,
                                const char* color1 = "8C6CF0") {
    MiniGameTypeModel g;
    g.id = id;
    g.name = "Game" + std::to_string(id);
    g.persianName = "بازی";
    g.persianTitle = "عنوان " + std::to_string(id);
    g.brainType = brainType;
    g.color1 = color1;
    g.color2 = "5B3FC4";
    g.isUnlocked = unlocked;
    g.unlockLevel = 7;
    g.tryingNumber = tries;
    g.answeringTime = 45;
    return g;
  }
  // The exercise page with the parts it finds in its scene: the dialog parent, the top bar and
  // the lock dialog.
  MiniGamesListController* ExerciseList() {
    // The list finds these parts by name, so they have to be in the scene under these names before
    // the step that starts its components.
    world->CreateNode("container", canvas)->rect = {};
    Node* bar = world->Instantiate("Common/TopBar", canvas);
    bar->SetName("topBar");
    world->Instantiate("Home/LockGameDialog", canvas);
    Node* page = world->Instantiate("Home/Pages/ExercisePage", canvas);
    world->Step(0);
    return page->GetComponentInChildren<MiniGamesListController>();
  }
  // A destroyed node stays among the children until the world steps. Leaving such nodes out allows
  // a call straight after a new render, when old and new sections are both still there.
  std::vector<Node*> Sections(MiniGamesListController* list) {
    std::vector<Node*> out;
    for (size_t i = 0; i < list->objMiniGameListContainer->childCount(); ++i)
      if (!list->objMiniGameListContainer->Child(i)->destroyed())
        out.push_back(list->objMiniGameListContainer->Child(i));
    return out;
  }
  std::vector<std::string> scenes;
};

// Only neighbouring entries are grouped and the catalogue's order is kept: types 1, 1, 2, 1 give
// three sections with 2, 1 and 1 cards, and type 1 heads two of them.
TEST_F(HomeWidgets, TheListHasOneSectionPerRunOfBrainTypes) {
  struct Case {
    std::vector<int> brainTypes;
    std::vector<std::string> headers;
    std::vector<size_t> cards;
  };
  // Header texts as displayed: already shaped and reversed for right-to-left display.
  const std::string focus = "ﺰﮐﺮﻤﺗ", calc = "ﺕﺎﺒﺳﺎﺤﻣ", memory = "ﻪﻈﻓﺎﺣ", visual = "ﯼﺭﺍﺪﯾﺩ";
  const Case cases[] = {
      {{1, 1, 2, 1}, {focus, calc, focus}, {2, 1, 1}},
      {{1, 2, 3, 4}, {focus, calc, memory, visual}, {1, 1, 1, 1}},
      {{3, 3, 3}, {memory}, {3}},
      {{}, {}, {}},
  };
  // One list serves all the cases, so each render also has to clear the sections of the one
  // before; the empty catalogue at the end must leave none.
  MiniGamesListController* list = ExerciseList();
  ASSERT_NE(list, nullptr);
  for (const Case& c : cases) {
    store().miniGameTypes.clear();
    int id = 1;
    for (int bt : c.brainTypes) store().miniGameTypes.push_back(Game(id++, bt));
    list->RenderMiniGamesList();
    world->Step(0);
    std::vector<Node*> sections = Sections(list);
    ASSERT_EQ(sections.size(), c.headers.size());
    for (size_t i = 0; i < sections.size(); ++i) {
      EXPECT_EQ(TextOf(sections[i]->Child(0)), c.headers[i]);
      EXPECT_EQ(sections[i]->Child(1)->childCount(), c.cards[i]);
    }
  }
}

TEST_F(HomeWidgets, SectionHeaderTakesTheFirstEntrysColourWhenItReads) {
  MiniGamesListController* list = ExerciseList();
  Node* templ = world->Instantiate("Home/BrainTypeItem", canvas);
  // The expected fallback is read from a fresh copy of the template, so the test holds when the
  // template's colour changes.
  engine::Color templateColour = templ->Child(0)->GetComponent<engine::Image>()->color;
  // The first colour can be parsed and becomes pure red; the second cannot, so its header keeps
  // the template's colour.
  store().miniGameTypes = {Game(1, 1, true, 0, "FF0000"), Game(2, 2, true, 0, "not a colour")};
  list->RenderMiniGamesList();
  std::vector<Node*> sections = Sections(list);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0]->Child(0)->GetComponent<engine::Image>()->color, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(sections[1]->Child(0)->GetComponent<engine::Image>()->color, templateColour);
}

// With three free tries, a player who used two starts at once, while one who used three meets the
// lock dialog and pays 50. Exactly 50 coins leaves 0; 49 starts nothing and costs nothing.
TEST_F(HomeWidgets, TriesOfALockedGameFreeThenPaid) {
  struct Case {
    const char* what;
    int triesUsed;
    int coins;
    bool lockDialog;  // the free tries are used up
    bool starts;
    int coinsAfter;
  };
  const Case cases[] = {
      {"a free try left", 2, 10, false, true, 10},
      {"paid with exactly enough coins", 3, 50, true, true, 0},
      {"one coin short", 3, 49, true, false, 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenes.clear();
    analytics.events.clear();
    // Destroying only marks the nodes and the step removes them. Without both, the new page could
    // find the container, bar or dialog of the previous case.
    for (size_t i = canvas->childCount(); i > 0; --i) canvas->Child(i - 1)->Destroy();
    world->Step(0);
    store().config.numOfFreeTryLockedGames = 3;
    store().config.costOfTryLockedGames = 50;
    store().user.coin = c.coins;
    store().miniGameTypes = {Game(9, 2, false, c.triesUsed)};
    MiniGamesListController* list = ExerciseList();
    list->RenderMiniGamesList();
    world->Step(0);
    Node* card = Sections(list).at(0)->Child(1)->Child(0);
    ASSERT_TRUE(Click(card));
    Advance(0.3);
    EXPECT_EQ(list->lockGameDialog->isOpen, c.lockDialog);
    if (c.lockDialog) {
      EXPECT_EQ(list->dialogTitle->text(), "عنوان 9");
      EXPECT_EQ(list->dialogCap->text(),
                "برای باز کردن این بازی باید به سطح 7 برسید.\nبرای بیشتر شدن سرعت افزایش سطح از شتاب دهنده "
                "استفاده کنید.");
      EXPECT_EQ(TextOf(list->dialogPlayBtn->node()->Child(0)), "50<b> ﻦﮐ ﻥﺎﺤﺘﻣﺍ</b>");
      // The paid button leads to the same difficulty bubble as a free try, even for the player who
      // is one coin short. Coins are only checked and taken when a difficulty is chosen.
      ASSERT_TRUE(Click(list->dialogPlayBtn->node()));
      Advance(0.5);
    }
    std::vector<Node*> tips = Shown("DifficultyTooltip");
    ASSERT_EQ(tips.size(), 1u);
    ASSERT_TRUE(Click(tips[0]->Find("bubble/btn_normal")));
    world->Step(0);
    EXPECT_TRUE(Shown("DifficultyTooltip").empty());
    EXPECT_EQ(store().user.coin, c.coinsAfter);
    EXPECT_EQ(store().miniGameTypes[0].tryingNumber, c.triesUsed + (c.starts ? 1 : 0));
    // This event reports a try refused for lack of coins, so a successful start must not send it.
    EXPECT_EQ(analytics.CountDesign("TryLockedGames"), c.starts ? 0u : 1u);
    if (c.starts) {
      EXPECT_EQ(scenes, std::vector<std::string>{"game"});
      EXPECT_EQ(PlaySettings::questionMode, PlayEnums::QuestionMode::Exercise);
      EXPECT_EQ(PlaySettings::difficultyLevel, PlayEnums::DifficultyMode::Normal);
      EXPECT_EQ(PlaySettings::miniGameTypeModel.id, 9);
      EXPECT_EQ(PlaySettings::answeringTime, 45);
      // The store on disk already holds the try.
      Zekora::Models::GameData saved;
      std::string error;
      ASSERT_TRUE(Zekora::Models::GameData::Load(saved, error)) << error;
      EXPECT_EQ(saved.user.coin, c.coinsAfter);
      EXPECT_EQ(saved.miniGameTypes.at(0).tryingNumber, c.triesUsed + 1);
    } else {
      EXPECT_TRUE(scenes.empty());
    }
  }
}

// The bubble is the tooltip's first child and its buttons begin at child 1, hence the i + 1. Each
// click starts a play, so the three rounds add up to three tries.
TEST_F(HomeWidgets, TooltipButtonsStartHardNormalEasyInChildOrder) {
  const PlayEnums::DifficultyMode expected[] = {
      PlayEnums::DifficultyMode::Hard, PlayEnums::DifficultyMode::Normal, PlayEnums::DifficultyMode::Easy};
  MiniGamesListController* list = ExerciseList();
  store().miniGameTypes = {Game(4, 1)};
  list->RenderMiniGamesList();
  for (size_t i = 0; i < 3; ++i) {
    Node* card = Sections(list).at(0)->Child(1)->Child(0);
    Node* tip = list->OpenDifficultyTooltip(card, store().miniGameTypes[0], 1, 0);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(Click(tip->Child(0)->Child(i + 1)));
    EXPECT_EQ(PlaySettings::difficultyLevel, expected[i]);
  }
  EXPECT_EQ(store().miniGameTypes[0].tryingNumber, 3);
}

// The player has 100 coins and the try costs 20, so the missing start-up data is the only thing in
// the way. The refusal must show the connection notice once and change neither coins nor tries.
TEST_F(HomeWidgets, NoPlayStartsBeforeTheStartUpDataArrived) {
  HomeController::initializingStatus.value = "disconnected";
  MiniGamesListController* list = ExerciseList();
  store().user.coin = 100;
  store().miniGameTypes = {Game(4, 1)};
  list->StartMiniGame(1, 0, store().miniGameTypes[0], PlayEnums::DifficultyMode::Easy, 20, nullptr);
  EXPECT_TRUE(scenes.empty());
  EXPECT_EQ(store().user.coin, 100);
  EXPECT_EQ(store().miniGameTypes[0].tryingNumber, 0);
  EXPECT_EQ(Shown("No_Connection_Icon").size(), 1u);
}

// A part without a colour, or with one that cannot be parsed, is tinted white, which leaves its
// picture as drawn. Glasses and moustache are optional and are hidden when the avatar has none.
TEST_F(HomeWidgets, AvatarFigureShowsWornPartsWithReadableColours) {
  using Zekora::Models::AvatarModel;
  struct Case {
    const char* what;
    std::optional<AvatarModel> avatar;
    bool placeholder;
    bool glass, mustache;
    engine::Color brainTint, glassTint, mustacheTint;
  };
  const engine::Color white{1, 1, 1, 1};
  AvatarModel bare;
  bare.Brain = 1;
  bare.BrainLink = "../media/avatar/brain_1.svg";
  bare.Eye = 9;
  bare.Mouth = 33;
  AvatarModel dressed = bare;
  dressed.BrainColor = "FF0000";
  dressed.Glass = 20;
  dressed.GlassColor = "not-a-colour";
  dressed.Mustache = 27;
  dressed.MustacheColor = "00FF00";
  const Case cases[] = {
      {"no avatar", std::nullopt, true, false, false, white, white, white},
      {"without glasses or moustache", bare, false, false, false, white, white, white},
      {"dressed", dressed, false, true, true, {1, 0, 0, 1}, white, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node* view = world->Instantiate("Avatar/AvatarView", canvas);
    world->Step(0);
    auto* a = view->GetComponent<AvatarController>();
    a->setAvatarItems(c.avatar);
    // The view's first child is the placeholder and the second the figure; exactly one of them may
    // be active.
    EXPECT_EQ(view->Child(0)->activeSelf(), c.placeholder);
    EXPECT_EQ(view->Child(1)->activeSelf(), !c.placeholder);
    if (!c.placeholder) {
      EXPECT_EQ(a->glass->node()->activeSelf(), c.glass);
      EXPECT_EQ(a->mustache->node()->activeSelf(), c.mustache);
      EXPECT_EQ(a->brain->color, c.brainTint);
      EXPECT_EQ(a->glass->color, c.glassTint);
      EXPECT_EQ(a->mustache->color, c.mustacheTint);
      EXPECT_EQ(a->eye->color, white);
    }
    view->Destroy();
  }
  // The leading ".." of a stored link is replaced by the server's base address.
  EXPECT_EQ(AvatarController::PictureAddress("../media/avatar/eye_2.svg"),
            Zekora::Web::WebService::BASE_URL + "/media/avatar/eye_2.svg");
}

// Builds tab views of 1080 units in width, so page n rests at x = -1080 * n, and feeds them
// pointer events by hand in step with the world's clock.
class TabView : public HomeWidgets {
 protected:
  // The pages are created before the component, and the step then starts it, so it finds them when
  // it sets itself up.
  IL_TabView::TabViewScroll* Make(int pages) {
    Node* view = world->CreateNode("tabs", canvas);
    view->rect.sizeDelta = {1080, 800};
    Node* content = world->CreateNode("Content", view);
    for (int i = 0; i < pages; ++i) world->CreateNode("page" + std::to_string(i), content);
    auto* tabs = view->AddComponent<IL_TabView::TabViewScroll>();
    world->Step(0);
    return tabs;
  }
  static engine::PointerEvent At(float x) {
    engine::PointerEvent e;
    e.position = {x, 400};
    e.pressPosition = {540, 400};
    return e;
  }
  // A drag of `dx` units lasting `seconds`.
  void DragBy(IL_TabView::TabViewScroll* t, float dx, double seconds) {
    engine::PointerEvent e = At(540);
    t->OnBeginDrag(e);
    // Adding 0.5 rounds to the nearest frame: 0.2 s becomes 12 frames and 0.6 s becomes 36.
    int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 1; i <= frames; ++i) {
      // Time must pass between the events, because the view tells a quick swipe from a slow drag
      // by how long it lasted.
      world->Step(1.f / 60.f);
      e = At(540 + dx * static_cast<float>(i) / static_cast<float>(frames));
      t->OnDrag(e);
    }
    t->OnEndDrag(e);
  }
};

// A quick swipe turns one page if it is long enough, as 150 is and 90 is not. A slow drag goes to
// the nearest page: 700 from page 1 ends at -1780, which is 380 from page 2 but 700 from page 1.
TEST_F(TabView, QuickSwipesTurnOnePageSlowDragsSettleOnTheNearest) {
  struct Case {
    const char* what;
    int from;
    float dx;
    double seconds;
    int to;
  };
  const Case cases[] = {
      {"quick 150 to the left", 1, -150, 0.2, 2},
      {"quick 150 to the right", 1, 150, 0.2, 0},
      {"slow 150 settles back", 1, -150, 0.6, 1},
      {"slow 700 settles on the next", 1, -700, 0.6, 2},
      {"quick 90 is too short to flick", 1, -90, 0.2, 1},
      {"quick flick past the last page stays", 2, -150, 0.2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* t = Make(3);
    t->SetPage(c.from);
    DragBy(t, c.dx, c.seconds);
    EXPECT_EQ(t->currentPage, c.to);
    Advance(2);
    // The glide ends exactly on the page.
    EXPECT_FALSE(t->lerp);
    // Compared exactly, since the glide has to finish on the page's position and not merely near
    // it.
    EXPECT_EQ(t->container->rect.anchoredPosition.x, -1080.f * static_cast<float>(c.to));
    t->node()->Destroy();
    world->Step(0);
  }
}

// Page numbers outside the range go to the nearest end, for jumps and glides alike: 7 of three
// pages becomes 2 and -3 becomes 0.
TEST_F(TabView, PageIndexIsClampedAndButtonsMustMatchThePages) {
  auto* t = Make(3);
  t->SetPage(7);
  EXPECT_EQ(t->currentPage, 2);
  t->LerpToPage(-3);
  EXPECT_EQ(t->currentPage, 0);

  Node* view = world->CreateNode("tabs2", canvas);
  view->rect.sizeDelta = {1080, 800};
  Node* content = world->CreateNode("Content", view);
  for (int i = 0; i < 3; ++i) world->CreateNode("page" + std::to_string(i), content);
  Node* buttons = world->CreateNode("buttonsContainer", view);
  for (int i = 0; i < 2; ++i)
    world->CreateNode("b" + std::to_string(i), buttons)->AddComponent<engine::Button>();
  auto* t2 = view->AddComponent<IL_TabView::TabViewScroll>();
  // Set before the step, because the buttons are counted against the pages when the component
  // starts. Two buttons for three pages switch the feature off and leave no button attached.
  t2->useButtons = true;
  world->Step(0);
  EXPECT_FALSE(t2->useButtons);
  EXPECT_TRUE(t2->tabButtons.empty());
}

TEST_F(TabView, ButtonsJumpAndTheIndicatorFollowsTheNearestPage) {
  Node* view = world->CreateNode("tabs", canvas);
  view->rect.sizeDelta = {1080, 800};
  Node* content = world->CreateNode("Content", view);
  Node* buttons = world->CreateNode("buttonsContainer", view);
  Node* dots = world->CreateNode("pageSelectionIcons", view);
  std::vector<engine::Button*> tabs;
  for (int i = 0; i < 3; ++i) {
    world->CreateNode("page" + std::to_string(i), content);
    tabs.push_back(world->CreateNode("b" + std::to_string(i), buttons)->AddComponent<engine::Button>());
    dots->AddChild(std::make_unique<Node>("dot" + std::to_string(i)))->AddComponent<engine::Image>();
  }
  auto* t = view->AddComponent<IL_TabView::TabViewScroll>();
  t->useButtons = true;
  t->selectedPage = "UI/ring";
  t->unselectedPage = "UI/pill";
  world->Step(0);
  ASSERT_TRUE(t->useButtons);
  // The test never sets this flag; finding the row of icons by its name is enough to turn the
  // indicator on.
  ASSERT_TRUE(t->showPageSelection);
  EXPECT_EQ(dots->Child(0)->GetComponent<engine::Image>()->sprite, "UI/ring");
  // With buttons the pages leave the bottom 12 % to them.
  EXPECT_FLOAT_EQ(content->Child(0)->rect.sizeDelta.y, 800 * 0.88f);

  // A button jumps at once, so the position is right without any time passing, whereas LerpToPage
  // below needs time to glide.
  ASSERT_TRUE(tabs[2]->Click());
  EXPECT_EQ(t->currentPage, 2);
  EXPECT_EQ(content->rect.anchoredPosition.x, -2160.f);

  t->LerpToPage(1);
  Advance(2);
  EXPECT_EQ(dots->Child(1)->GetComponent<engine::Image>()->sprite, "UI/ring");
  EXPECT_EQ(dots->Child(0)->GetComponent<engine::Image>()->sprite, "UI/pill");
  EXPECT_EQ(content->rect.anchoredPosition.x, -1080.f);

  // A view switched off lets go of its buttons, also once it is back.
  view->SetActive(false);
  view->SetActive(true);
  // The button itself still accepts the click, but the page stays at 1, because the view detached
  // its handler when it was switched off and does not attach it again.
  EXPECT_TRUE(tabs[0]->Click());
  EXPECT_EQ(t->currentPage, 1);
}

}  // namespace
}  // namespace home_test
