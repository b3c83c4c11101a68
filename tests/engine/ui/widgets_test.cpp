/*
 * Runs the UI widgets inside a real World and checks what a player or a listener would notice. A
 * test builds nodes with components, drives them by direct calls or by queued input, and then
 * reads widget state, recorded callbacks or the draw list. Queued input takes effect when the
 * world steps, so a press has to be followed by a Step before its result is checked. The audio
 * device and the picture source are shared by the whole process, so the tests that replace them
 * install a fresh one before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/audio.h"
#include "engine/render/pictures.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "ui_test_util.h"

namespace engine {
namespace {

using testui::ScreenOf;
using testui::Tap;

// Puts an Image and a Button on one node of known size, so the same node serves both direct Click
// calls and taps at its screen position.
Node* MakeButton(World& w, const char* name, Vec2 size = {300, 120}) {
  Node* n = w.CreateNode(name);
  n->SetSize(size);
  n->AddComponent<Image>();
  n->AddComponent<Button>();
  return n;
}

TEST(Button, ListenersAreAddedRemovedAndReplacedAlsoFromInsideAListener) {
  World world;
  Button* b = MakeButton(world, "btn")->GetComponent<Button>();
  std::vector<std::string> calls;
  // The returned id is the handle for RemoveListener below. The second listener's id is dropped
  // because that one goes when SetListener replaces the list.
  int first = b->AddListener([&] { calls.push_back("first"); });
  b->AddListener([&] { calls.push_back("second"); });
  ASSERT_TRUE(b->Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  calls.clear();
  b->RemoveListener(first);
  b->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

  calls.clear();
  // "second" is still registered here, so its absence from the next round shows that SetListener
  // replaces the list instead of adding to it.
  b->SetListener([&] { calls.push_back("only"); });
  b->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"only"}));

  // A listener that clears the list still lets this round finish; the next one has none.
  calls.clear();
  b->SetListener([&] {
    calls.push_back("once");
    b->RemoveAllListeners();
  });
  b->AddListener([&] { calls.push_back("after"); });
  b->Click();
  b->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "after"}));
}

TEST(Button, TapRunsListenersAndShowsThePressedStateOnlyWhileHeld) {
  World world;
  Node* n = MakeButton(world, "btn");
  Button* b = n->GetComponent<Button>();
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  Vec2 at = ScreenOf(world, n);
  // Press and release go into separate frames so that the held state between them can be checked.
  // The listener must not run until the release.
  world.input().queue().PointerDown(at);
  world.Step(testui::kFrame);
  EXPECT_TRUE(b->pressed());
  // Compares with 1 and not with an exact factor, so the amount of shrink can be tuned without
  // touching this test.
  EXPECT_LT(n->rect.scale.x, 1.f);
  EXPECT_EQ(clicks, 0);
  world.input().queue().PointerUp(at);
  world.Step(testui::kFrame);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(n->rect.scale, (Vec2{1, 1}));
  EXPECT_EQ(clicks, 1);

  // Hidden while held: it does not stay shrunk.
  world.input().queue().PointerDown(at);
  world.Step(testui::kFrame);
  // No release is queued and no Step follows, so the reset of the pressed state has to come from
  // the change of activity itself.
  n->SetActive(false);
  n->SetActive(true);
  EXPECT_FALSE(b->pressed());
  EXPECT_EQ(n->rect.scale, (Vec2{1, 1}));
}

TEST(Button, NotInteractableIgnoresTapsAndClick) {
  World world;
  Node* n = MakeButton(world, "btn");
  Button* b = n->GetComponent<Button>();
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  // The flag has to block both ways in: the tap that arrives through input and the direct Click,
  // which reports the refusal by returning false.
  b->interactable = false;
  Tap(world, ScreenOf(world, n));
  EXPECT_FALSE(b->Click());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(n->rect.scale, (Vec2{1, 1})) << "no pressed state either";
  // The listener added at the start runs again, so switching the button off must not drop its
  // listeners.
  b->interactable = true;
  Tap(world, ScreenOf(world, n));
  EXPECT_EQ(clicks, 1);
}

TEST(WidgetSound, ButtonsClickAndSourcesPlayTheirClips) {
  // The test keeps its own shared pointer to the device so it can read the recorded sounds after
  // handing the device over.
  auto device = std::make_shared<SilentAudioDevice>();
  SetAudioDevice(device);
  World world;
  Node* n = MakeButton(world, "btn");
  Button* b = n->GetComponent<Button>();
  b->clickSound = "Sounds/click";
  Tap(world, ScreenOf(world, n));
  b->interactable = false;
  Tap(world, ScreenOf(world, n));
  EXPECT_EQ(device->effectsPlayed, (std::vector<std::string>{"Sounds/click"})) << "a refused tap is silent";

  auto* music = world.CreateNode("music")->AddComponent<AudioSource>();
  music->clip = "Sounds/theme";
  music->music = true;
  music->loop = true;
  music->playOnAwake = true;
  // The clip and its flags are set after AddComponent, so playOnAwake cannot start anything yet;
  // the music begins in the Step that follows.
  EXPECT_EQ(device->music, "");
  world.Step(testui::kFrame);
  EXPECT_EQ(device->music, "Sounds/theme");
  EXPECT_TRUE(device->musicLoop);
  // A fresh device keeps sounds of later tests out of this one's records. The checks above are
  // EXPECTs, which do not leave the test early, so this line runs even after one of them fails.
  SetAudioDevice(std::make_shared<SilentAudioDevice>());
}

// The Checkmark child exists before the Toggle is added, and the start state is set with false as
// second argument, so it notifies nobody.
Toggle* MakeToggle(Node* parent, const char* name, bool on) {
  Node* n = parent->CreateChild(name);
  n->CreateChild("Checkmark");
  n->AddComponent<Image>();
  auto* t = n->AddComponent<Toggle>();
  t->SetIsOn(on, false);
  return t;
}

TEST(Toggle, FlipsOnTapAndShowsItsCheckmark) {
  World world;
  Node* root = world.CreateNode("root");
  Toggle* t = MakeToggle(root, "t", false);
  t->node()->SetSize({100, 100});
  std::vector<bool> seen;
  t->onValueChanged.Add([&](bool on) { seen.push_back(on); });
  Node* mark = t->node()->FindChild("Checkmark");
  EXPECT_FALSE(mark->activeSelf());
  Tap(world, ScreenOf(world, t->node()));
  EXPECT_TRUE(t->isOn());
  EXPECT_TRUE(mark->activeSelf());
  Tap(world, ScreenOf(world, t->node()));
  EXPECT_FALSE(t->isOn());
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // The toggle is off at this point, so this is a real change; the missing event is due to the
  // false argument and not to an unchanged value.
  t->SetIsOn(true, false);
  EXPECT_EQ(seen.size(), 2u) << "a silent set does not notify";
}

TEST(Toggle, GroupKeepsExactlyOneOn) {
  World world;
  Node* group = world.CreateNode("group");
  // The group sits on the parent and the toggles are created below it; nothing in the test hands
  // them to the group by a call.
  auto* g = group->AddComponent<ToggleGroup>();
  Toggle* a = MakeToggle(group, "a", true);
  Toggle* b = MakeToggle(group, "b", false);
  Toggle* c = MakeToggle(group, "c", false);
  std::vector<std::string> events;
  // The capture makes name a std::string of its own, because two plain char pointers could not be
  // joined with +.
  for (auto [t, name] : {std::pair{a, "a"}, {b, "b"}, {c, "c"}})
    t->onValueChanged.Add(
        [&events, name = std::string(name)](bool on) { events.push_back(name + (on ? "+" : "-")); });
  // Switching b on first switches a off, so "a-" comes before "b+". c was off already and reports
  // nothing.
  b->SetIsOn(true);
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->node()->FindChild("Checkmark")->activeSelf());
  EXPECT_EQ(events, (std::vector<std::string>{"a-", "b+"}));
  b->SetIsOn(false);
  EXPECT_TRUE(b->isOn()) << "the last one on stays on";
  // The same call that was refused a moment ago now succeeds and leaves the whole group off.
  g->allowSwitchOff = true;
  b->SetIsOn(false);
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(c->isOn());
}

TEST(Dropdown, ValueIsClampedNotifiesOnChangeAndPicksFromTheOpenList) {
  World world;
  Node* n = world.CreateNode("drp");
  n->SetSize({400, 100});
  Node* label = n->CreateChild("Label");
  auto* caption = label->AddComponent<Text>();
  n->AddComponent<Image>();
  auto* d = n->AddComponent<Dropdown>();
  // Three options give the valid indexes 0 to 2, and the caption shows option 0 at once, without a
  // Step.
  d->AddOptions({"no select", "startCoin", "freezeTime"});
  EXPECT_EQ(caption->text(), "no select");
  std::vector<int> seen;
  d->onValueChanged.Add([&](int v) { seen.push_back(v); });
  // 7 is clamped to 2, the repeated 2 is no change, and -3 is clamped to 0, so three calls leave
  // two notifications.
  d->SetValue(7);
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(caption->text(), "freezeTime");
  d->SetValue(2);
  d->SetValue(-3);
  EXPECT_EQ(d->value(), 0);
  EXPECT_EQ(seen, (std::vector<int>{2, 0})) << "setting the same value again is no change";
  // Silently moves the value to 1, so that picking "Item 2" from the list below is a real change.
  d->SetValue(1, false);
  EXPECT_EQ(seen.size(), 2u);

  Tap(world, ScreenOf(world, n));
  ASSERT_TRUE(d->isShown());
  // Rows are named by zero-based index, so "Item 2" is the third option, "freezeTime".
  Node* item = d->listNode()->FindChild("Item 2");
  ASSERT_NE(item, nullptr);
  // A NodeRef turns false once its node is gone, where a plain pointer would dangle. Closing
  // clears isShown at once, but the node is checked after the next Step.
  NodeRef listRef(d->listNode());
  Tap(world, ScreenOf(world, item));
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(caption->text(), "freezeTime");
  EXPECT_FALSE(d->isShown());
  world.Step(testui::kFrame);
  EXPECT_FALSE(listRef) << "the closed list is gone";

  // A tap beside the open list closes it and reaches nothing behind.
  Node* behind = world.CreateNode("behind");
  behind->SetSize({100, 100});
  behind->rect.anchoredPosition = {0, 600};
  behind->AddComponent<Image>();
  int behindClicks = 0;
  behind->AddComponent<Button>()->AddListener([&] { ++behindClicks; });
  Tap(world, ScreenOf(world, n));
  ASSERT_TRUE(d->isShown());
  // The tap lands on a live button, yet its counter must stay 0 and the value must stay 2: this
  // tap is used up by closing the list.
  Tap(world, ScreenOf(world, behind));
  EXPECT_FALSE(d->isShown());
  EXPECT_EQ(behindClicks, 0);
  EXPECT_EQ(d->value(), 2);
  world.Step(testui::kFrame);
  // A node named Blocker left in the scene would go on taking taps meant for other widgets.
  EXPECT_EQ(world.sceneRoot().FindChild("Blocker"), nullptr);
}

TEST(Dropdown, ListInsideAClippedViewIsNotCutOffAndGoesWithTheDropdown) {
  World world;
  Node* view = testui::MakeScrollView(world, {600, 300}, 1000);
  view->AddComponent<ScrollRect>();
  Node* content = view->Find("Viewport/Content");
  Node* n = content->CreateChild("drpProvince");
  n->SetSize({400, 100});
  n->rect.anchoredPosition = {0, 250};  // its bottom edge on the bottom of the view
  n->AddComponent<Image>();
  auto* d = n->AddComponent<Dropdown>();
  d->AddOptions({"a", "b", "c", "d"});
  Tap(world, ScreenOf(world, n));
  ASSERT_TRUE(d->isShown());
  Node* last = d->listNode()->FindChild("Item 3");
  Vec2 at = ScreenOf(world, last);
  // The view is 300 high, so 150 below its middle is its bottom edge; screen y grows downwards, so
  // a larger y is lower.
  EXPECT_GT(at.y, ScreenOf(world, view).y + 150) << "the item hangs below the view";
  EXPECT_NEAR(ScreenOf(world, d->listNode()->FindChild("Item 0")).y, ScreenOf(world, n, {0, -50}).y, 1e-3)
      << "the list starts at the drop-down's bottom edge";
  // The position lies outside the clipped area, so this shows that the overhanging item can be
  // picked and not merely seen.
  Tap(world, at);
  EXPECT_EQ(d->value(), 3);

  Tap(world, ScreenOf(world, n));
  ASSERT_TRUE(d->isShown());
  NodeRef listRef(d->listNode());
  // Destroys an ancestor while the list is open. The list has two frames to disappear, and the
  // check asks nothing about the state after the first.
  view->Destroy();
  world.Step(testui::kFrame);
  world.Step(testui::kFrame);
  EXPECT_FALSE(listRef) << "the open list goes with its drop-down";
}

// The credential filter's kind of hook: Latin letters and digits only, with
// Persian digits turned into Latin ones.
char32_t LatinOnly(const std::string&, int, char32_t c) {
  // Both digit ranges are contiguous, so the offset carries over: U'۳' - U'۰' is 3, and U'0' + 3
  // is '3'.
  if (c >= U'۰' && c <= U'۹') return U'0' + (c - U'۰');
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  // Zero is the refusal: the field drops the character and goes on with the next.
  return 0;
}

struct TypingCase {
  const char* typed;
  // 0 means no limit: "abc" typed with limit 0 arrives whole.
  int limit;
  bool filtered;
  const char* expected;
};

class InputTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(InputTyping, EachCharacterPassesTheLimitAndTheHook) {
  const TypingCase& c = GetParam();
  World world;
  auto* f = world.CreateNode("inp")->AddComponent<InputField>();
  // The limit and the hook are set before Type, since they act on characters as they come in.
  f->characterLimit = c.limit;
  if (c.filtered) f->onValidateInput = LatinOnly;
  f->Type(c.typed);
  EXPECT_EQ(f->text(), c.expected) << "typed \"" << c.typed << "\"";
}

// In the last case the refused dashes do not use up the limit: "-a-b-c-d-e-f" with limit 3 gives
// "abc", while counting typed characters would stop after "-a-". The Persian case shows that the
// limit counts characters and not bytes: four letters pass, though each takes two bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputTyping,
    ::testing::Values(TypingCase{"abc", 0, false, "abc"}, TypingCase{"ab-c d!", 0, true, "abcd"},
                      TypingCase{"x۱۲۳", 0, true, "x123"}, TypingCase{"abcdefgh", 5, false, "abcde"},
                      TypingCase{"سلام دنیا", 4, false, "سلام"}, TypingCase{"-a-b-c-d-e-f", 3, true, "abc"}));

TEST(InputField, HookSeesTheTextAndIndexAndRefusedCharactersAreNotCounted) {
  World world;
  auto* f = world.CreateNode("inp")->AddComponent<InputField>();
  std::vector<std::pair<std::string, int>> seen;
  f->onValidateInput = [&](const std::string& text, int index, char32_t c) -> char32_t {
    seen.emplace_back(text, index);
    return c == U'ب' ? 0 : c;
  };
  std::vector<std::string> changes;
  f->onValueChanged.Add([&](const std::string& t) { changes.push_back(t); });
  f->Type("آبی");
  EXPECT_EQ(f->text(), "آی");
  // The third call sees the same text and index as the second because the letter between was
  // refused. The index counts characters: "آ" is two bytes long, yet the next index is 1.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"", 0}, {"آ", 1}, {"آ", 1}}));
  // One entry for each accepted character; the refused one changes nothing and so reports nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"آ", "آی"}));
  f->Backspace();
  EXPECT_EQ(f->text(), "آ") << "backspace removes a whole character";
  f->characterLimit = 2;
  f->SetText("abcdef");
  EXPECT_EQ(f->text(), "ab") << "set text is cut to the limit too";
}

TEST(InputField, TapFocusesTypedTextArrivesAndEnterOrAPressElsewhereEndsTheEdit) {
  World world;
  Node* n = world.CreateNode("inp");
  n->SetSize({500, 100});
  Node* shown = n->CreateChild("Text");
  auto* shownText = shown->AddComponent<Text>();
  Node* placeholder = n->CreateChild("Placeholder");
  n->AddComponent<Image>();
  auto* f = n->AddComponent<InputField>();
  f->password = true;
  std::vector<std::string> ended;
  f->onEndEdit.Add([&](const std::string& t) { ended.push_back(t); });
  EXPECT_TRUE(placeholder->activeSelf());

  // Text typed without focus is discarded, not kept for later: the text after the tap below is
  // "pw2" with no trace of it.
  world.input().queue().TextInput("lost");
  world.Step(testui::kFrame);
  EXPECT_EQ(f->text(), "") << "no focus, no typing";

  Tap(world, ScreenOf(world, n));
  EXPECT_TRUE(f->focused());
  // Three events are queued for one Step and have to be applied in order: "pw1", then "pw", then
  // "pw2".
  world.input().queue().TextInput("pw1");
  world.input().queue().Backspace();
  world.input().queue().TextInput("2");
  world.Step(testui::kFrame);
  EXPECT_EQ(f->text(), "pw2");
  // Masking touches the shown text alone, one star per character; text() and the onEndEdit
  // listeners still get the real string.
  EXPECT_EQ(shownText->text(), "***");
  EXPECT_FALSE(placeholder->activeSelf());
  world.input().queue().Enter();
  world.Step(testui::kFrame);
  EXPECT_FALSE(f->focused());
  EXPECT_EQ(ended, (std::vector<std::string>{"pw2"}));

  Tap(world, ScreenOf(world, n));
  ASSERT_TRUE(f->focused());
  // The field is 500 by 100 around the screen point (540, 960), so (10, 10) is well outside it.
  Tap(world, {10, 10});
  EXPECT_FALSE(f->focused());
  // The second edit changed nothing and is reported all the same: onEndEdit marks the end of an
  // edit, not a change of text.
  EXPECT_EQ(ended, (std::vector<std::string>{"pw2", "pw2"}));
  f->EndEdit();
  EXPECT_EQ(ended.size(), 2u) << "ending twice runs the listeners once";
}

// Returns the first command the node produced, or null if it drew nothing. The pointer leads into
// the list's own storage, so look it up again after each BuildDrawList on the same list.
const DrawCommand* CommandOf(const DrawList& list, const Node* n) {
  for (auto& c : list.commands)
    if (c.node == n) return &c;
  return nullptr;
}

TEST(Image, DrawsItsFillSliceAndGradientOnlyWhenItsTypeAsksForThem) {
  World world;
  Node* n = world.CreateNode("bar");
  n->SetSize({200, 40});
  auto* img = n->AddComponent<Image>();
  img->sprite = "Common/bar";
  // Slice and fill are set while the image still has its default type, so neither may show up in
  // the command.
  img->slice[0] = 12;
  img->fillAmount = 0.3f;
  DrawList list;
  world.BuildDrawList(list);
  const DrawCommand* c = CommandOf(list, n);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, DrawKind::Picture);
  EXPECT_EQ(c->picture, "Common/bar");
  EXPECT_EQ(c->fill, FillMethod::None) << "a simple image ignores its fill amount";
  EXPECT_FLOAT_EQ(c->slice[0], 0);
  // The 200 by 40 bar is centred on (540, 960): 540 - 100 = 440 and 960 - 20 = 940.
  EXPECT_EQ(c->corners[0], (Vec2{440, 940})) << "top-left on the screen, y down";

  img->type = ImageType::Filled;
  img->fillMethod = FillMethod::Radial360;
  img->fillOrigin = 2;
  world.BuildDrawList(list);
  c = CommandOf(list, n);
  EXPECT_EQ(c->fill, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(c->fillAmount, 0.3f);
  EXPECT_EQ(c->fillOrigin, 2);

  img->fillAmount = 0;
  world.BuildDrawList(list);
  EXPECT_EQ(CommandOf(list, n), nullptr) << "an empty fill draws nothing";

  // fillAmount is still 0 here, yet the image draws again, because the fill counts for the Filled
  // type alone.
  img->type = ImageType::Sliced;
  img->gradient = true;
  img->gradientKind = GradientKind::Horizontal;
  img->gradientColors[0] = Color{1, 0, 0, 1};
  world.BuildDrawList(list);
  c = CommandOf(list, n);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, DrawKind::GradientRect);
  EXPECT_FLOAT_EQ(c->slice[0], 12);
  EXPECT_EQ(c->gradient, GradientKind::Horizontal);
  EXPECT_EQ(c->gradientColors[0], (Color{1, 0, 0, 1}));

  // The window multiplies the corner colours by the command's colour, so a group's
  // fade must reach the command once, not twice.
  n->AddComponent<CanvasGroup>()->alpha = 0.5f;
  world.BuildDrawList(list);
  c = CommandOf(list, n);
  // Checks the product, so it does not matter which factor carries the fade. Applied to both, 0.5
  // would become 0.25.
  EXPECT_FLOAT_EQ(c->color.a * c->gradientColors[0].a, 0.5f);
}

// Knows one picture; everything else is missing.
class OnePicture : public PictureSource {
 public:
  // For a path other than "Pics/badge" the info goes back as constructed, which the test relies on
  // to mean a missing picture.
  PictureInfo Find(std::string_view path) override {
    PictureInfo info;
    if (path == "Pics/badge") {
      info.found = true;
      info.size = {64, 48};
    }
    return info;
  }
};

TEST(Image, NativeSizeAndPreferredSizeComeFromThePicture) {
  SetPictureSource(std::make_shared<OnePicture>());
  World world;
  Node* row = world.CreateNode("row");
  row->SetSize({500, 100});
  Node* badge = row->CreateChild("badge");
  Node* missing = row->CreateChild("missing");
  for (Node* n : {badge, missing}) n->SetSize({10, 10});
  auto* img = badge->AddComponent<Image>();
  img->sprite = "Pics/badge";
  missing->AddComponent<Image>()->sprite = "Pics/none";
  img->SetNativeSize();
  EXPECT_EQ(badge->Size(), (Vec2{64, 48}));
  missing->GetComponent<Image>()->SetNativeSize();
  EXPECT_EQ(missing->Size(), (Vec2{10, 10})) << "a missing picture leaves the size alone";

  // Undoes SetNativeSize, so that a width of 64 further down can come from nothing but the layout.
  badge->SetSize({10, 10});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  h->controlChildWidth = true;
  h->spacing = 6;
  // Lays the row out immediately, so the sizes can be read without a Step.
  h->ForceRebuild();
  EXPECT_FLOAT_EQ(badge->Size().x, 64) << "the layout takes the picture's width";
  EXPECT_FLOAT_EQ(missing->Size().x, 10) << "no picture, no preference: the child keeps its own";
  SetPictureSource(std::make_shared<FilePictureSource>());
}

TEST(WidgetTweens, FadeColourAndFillReachImagesTextsAndGroups) {
  World world;
  Node* bar = world.CreateNode("bar");
  auto* img = bar->AddComponent<Image>();
  img->type = ImageType::Filled;
  img->fillAmount = 0;
  Node* label = world.CreateNode("label");
  auto* txt = label->AddComponent<Text>();
  Node* panel = world.CreateNode("panel");
  auto* group = panel->AddComponent<CanvasGroup>();
  auto* panelImage = panel->AddComponent<Image>();

  world.tweens().Fill(bar, 0.75f, 0.5f);
  world.tweens().Colour(label, Color{1, 0, 0, 1}, 0.5f);
  world.tweens().Fade(panel, 0, 0.5f);
  // Half of the 0.5 s has run: the fill is halfway to 0.75, near 0.375, and green and the group's
  // alpha are halfway from 1 to 0. The tolerance allows for frames that do not land exactly on the
  // midpoint.
  testui::RunFor(world, 0.25f);
  EXPECT_NEAR(img->fillAmount, 0.375f, 0.03f);
  EXPECT_NEAR(txt->color().g, 0.5f, 0.03f);
  EXPECT_NEAR(group->alpha, 0.5f, 0.03f);
  // Runs past the end, 0.75 s in total, so the values have to stop on their targets and not
  // overshoot.
  testui::RunFor(world, 0.5f);
  EXPECT_FLOAT_EQ(img->fillAmount, 0.75f);
  EXPECT_EQ(txt->color(), (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_FLOAT_EQ(panelImage->color.a, 1) << "a group's fade leaves the picture's own alpha alone";
}

TEST(Text, MeasuresAndDrawsItsLayoutRelaidOnlyWhenSomethingChanged) {
  World world;
  Node* n = world.CreateNode("txt");
  n->SetSize({1000, 100});
  auto* t = n->AddComponent<Text>();
  t->style.fontSize = 40;
  t->SetText("abcd");
  // The measured width serves as the yardstick below, so the test holds no number that depends on
  // the font.
  Vec2 one = t->PreferredSize();
  EXPECT_GT(one.x, 0);
  t->SetText("abcdabcd");
  EXPECT_GT(t->PreferredSize().x, one.x);
  const TextLayout* layout = &t->GetLayout();
  EXPECT_EQ(layout->plainText, "abcdabcd");
  // Wrapping follows the node's width.
  n->SetSize({one.x * 1.2f, 100});
  t->SetText("abcd abcd abcd");
  EXPECT_GT(t->GetLayout().lines.size(), 1u);
  // wrap is a plain field with no setter to announce the change, so GetLayout has to notice it by
  // itself.
  t->wrap = false;
  EXPECT_EQ(t->GetLayout().lines.size(), 1u);

  t->SetText("");
  DrawList list;
  world.BuildDrawList(list);
  EXPECT_EQ(CommandOf(list, n), nullptr) << "an empty text draws nothing";
  t->SetText("hi");
  t->SetColor(Color{0, 0, 1, 0.5f});
  world.BuildDrawList(list);
  const DrawCommand* c = CommandOf(list, n);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, DrawKind::Text);
  ASSERT_NE(c->text, nullptr);
  EXPECT_EQ(c->text->plainText, "hi");
  EXPECT_FLOAT_EQ(c->color.a, 0.5f);

  // Unwrapped and centred in the middle: the drawn box sits in the rect's centre.
  t->wrap = false;
  t->style.hAlign = HAlign::Center;
  t->style.vAlign = VAlign::Middle;
  world.BuildDrawList(list);
  c = CommandOf(list, n);
  Vec2 box = t->GetLayout().size;
  // Local coordinates start in the middle of the rect, so a centred box begins at minus half its
  // size: a box 40 wide starts at x = -20.
  EXPECT_NEAR(c->local.x, -box.x / 2, 1e-3);
  EXPECT_NEAR(c->local.y, -box.y / 2, 1e-3);
  EXPECT_NEAR(c->local.w, box.x, 1e-3);
}

}  // namespace
}  // namespace engine
