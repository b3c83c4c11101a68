/*
 * Feeds pointer, text and back-key events into a World and checks which component hears what, and
 * in which order. Events are queued first and delivered by World::Step, so the helpers put press,
 * moves and release into separate frames. Pads append to one shared journal that tests compare as
 * a whole, so an extra event fails a test as surely as a missing one.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// A tappable, draggable patch that writes what it hears into a journal.
struct Pad : Component {
  // Must be set before an event arrives, since Note writes through it unconditionally.
  std::vector<std::string>* journal = nullptr;
  // The three roles are switched per test; by default a pad can be hit and clicked but not
  // dragged.
  bool clicks = true, drags = false, target = true;
  bool IsPointerTarget() const override { return target; }
  bool HandlesClick() const override { return clicks; }
  bool HandlesDrag() const override { return drags; }
  void OnPointerDown(PointerEvent&) override { Note("down"); }
  // Marks a release that came because the press turned into a drag, so the journal tells it from a
  // normal lift.
  void OnPointerUp(PointerEvent& e) override { Note(e.dragging ? "up(drag)" : "up"); }
  void OnPointerClick(PointerEvent&) override { Note("click"); }
  void OnBeginDrag(PointerEvent&) override { Note("begin"); }
  void OnDrag(PointerEvent&) override { Note("drag"); }
  void OnEndDrag(PointerEvent&) override { Note("end"); }
  void Note(const char* what) { journal->push_back(node()->name() + ":" + what); }
};

// Canvas group stand-in.
struct Group : Component {
  SubtreeEffect effect;
  bool GetSubtreeEffect(SubtreeEffect& e) const override {
    e = effect;
    return true;
  }
};

struct InputFixture : ::testing::Test {
  std::vector<std::string> j;  // outlives the world
  World world;
  // A 200 x 200 pad centred at canvas (x, y); screen y is down from the top.
  Pad* AddPad(const char* name, Vec2 canvas, Node* parent = nullptr) {
    Node* n = world.CreateNode(name, parent);
    n->rect.sizeDelta = {200, 200};
    n->rect.anchoredPosition = canvas;
    auto* p = n->AddComponent<Pad>();
    p->journal = &j;
    return p;
  }
  // Moves the origin from the centre of the 1080 x 1920 canvas to the top-left corner and flips y:
  // canvas (0, 400) becomes screen (540, 560).
  static Vec2 Screen(Vec2 canvas) { return {540 + canvas.x, 960 - canvas.y}; }
  void Tap(Vec2 canvas) {
    world.input().queue().PointerDown(Screen(canvas));
    world.Step(1 / 60.f);
    world.input().queue().PointerUp(Screen(canvas));
    world.Step(1 / 60.f);
  }
  // Moves in equal steps, one per frame. The last step has a fraction of exactly 1, so the finger
  // reaches the target before it lifts there.
  void Drag(Vec2 from, Vec2 to, int steps = 5) {
    world.input().queue().PointerDown(Screen(from));
    world.Step(1 / 60.f);
    for (int i = 1; i <= steps; ++i) {
      world.input().queue().PointerMove(Screen(Lerp(from, to, float(i) / steps)));
      world.Step(1 / 60.f);
    }
    world.input().queue().PointerUp(Screen(to));
    world.Step(1 / 60.f);
  }
};

TEST_F(InputFixture, TapVersusDragAroundTheThreshold) {
  AddPad("pad", {0, 0})->drags = true;
  struct Case {
    float move;
    std::vector<std::string> want;
  } cases[] = {
      {0, {"pad:down", "pad:up", "pad:click"}},
      {15, {"pad:down", "pad:up", "pad:click"}},  // a shaky finger still taps
      {60, {"pad:down", "pad:up(drag)", "pad:begin", "pad:drag", "pad:drag", "pad:end"}},
  };
  for (auto& c : cases) {
    // The pad and world are shared by the cases, so the journal must start empty for each.
    j.clear();
    // With three steps, the 60 case moves to 20, 40 and 60. Once it becomes a drag, the press is
    // closed with up(drag) before begin, and no click follows at the end.
    Drag({0, 0}, {c.move, 0}, 3);
    EXPECT_EQ(j, c.want) << "moved " << c.move;
  }
}

TEST_F(InputFixture, ClickNeedsTheFingerToLiftOverTheSameWidget) {
  AddPad("a", {0, 0});
  AddPad("b", {0, 400});
  world.input().dragThreshold = 1000;  // so the slide stays a press
  // The pads cover y from -100 to 100 and from 300 to 500, so the finger lifts squarely over "b".
  // The press still belongs to "a", which gets the up but no click, and "b" hears nothing.
  Drag({0, 0}, {0, 400});
  EXPECT_EQ(j, (std::vector<std::string>{"a:down", "a:up"}));
}

TEST_F(InputFixture, HitTestingFollowsDrawingOrderSortingGroupsAndClips) {
  Pad* back = AddPad("back", {0, 0});
  Pad* front = AddPad("front", {50, 0});
  // "back" covers x from -100 to 100 and "front" from -50 to 150, so 60 lies in both, -90 only in
  // "back" and 500 in neither.
  EXPECT_EQ(world.input().HitTest({540 + 60, 960}), front->node()) << "later siblings are on top";
  EXPECT_EQ(world.input().HitTest({540 - 90, 960}), back->node());
  EXPECT_EQ(world.input().HitTest({540 + 500, 960}), nullptr);

  back->node()->overrideSorting = true;
  back->node()->sortingOrder = 5;
  EXPECT_EQ(world.input().HitTest({540 + 60, 960}), back->node()) << "a higher sorting order wins";
  back->node()->overrideSorting = false;

  // Pass-through group: the pad below takes it.
  auto* g = front->node()->AddComponent<Group>();
  // With blocksPointer off the front pad is skipped, although it is still a target and still on
  // top.
  g->effect.blocksPointer = false;
  EXPECT_EQ(world.input().HitTest({540 + 60, 960}), back->node());

  // Blocking but not interactable: the front pad catches the tap and nobody clicks.
  g->effect.blocksPointer = true;
  // The back pad also lies under this point and stays silent, which shows that the front pad
  // swallows the press instead of letting it through.
  g->effect.interactable = false;
  Tap({60, 0});
  EXPECT_TRUE(j.empty()) << j.size();
  g->effect.interactable = true;
  Tap({60, 0});
  EXPECT_EQ(j, (std::vector<std::string>{"front:down", "front:up", "front:click"}));

  // A clip cuts hits below it to its own rect.
  Node* mask = world.CreateNode("mask");
  mask->rect.sizeDelta = {100, 100};
  // HitTest takes world points with y growing upwards, unlike the queue's screen points. Canvas y
  // -600 is therefore world y 960 - 600 = 360, the height used below.
  mask->rect.anchoredPosition = {0, -600};
  mask->AddComponent<Group>()->effect.clip = true;
  Pad* inside = AddPad("inside", {0, 0}, mask);
  EXPECT_EQ(world.input().HitTest({540, 360}), inside->node());
  // 80 is within the inner pad's own half width of 100 but beyond the mask's half width of 50, so
  // only the clip can reject it.
  EXPECT_EQ(world.input().HitTest({540 + 80, 360}), nullptr) << "outside the mask";

  // Inactive and non-target nodes are never hit.
  inside->target = false;
  EXPECT_EQ(world.input().HitTest({540, 360}), nullptr);
  front->node()->SetActive(false);
  EXPECT_EQ(world.input().HitTest({540 + 60, 960}), back->node());
}

TEST_F(InputFixture, PressGoesToTheNearestHandlerUpTheParents) {
  Pad* row = AddPad("row", {0, 0});
  row->clicks = true;
  Node* icon = world.CreateNode("icon", row->node());
  icon->rect.sizeDelta = {50, 50};
  auto* p = icon->AddComponent<Pad>();
  p->journal = &j;
  p->clicks = false;  // a picture: catches the hit, hands it up
  // The point lies on the icon, which is the hit target, but the whole press goes to the row; the
  // icon does not even hear the down.
  Tap({0, 0});
  EXPECT_EQ(j, (std::vector<std::string>{"row:down", "row:up", "row:click"}));
}

// No pads are created here: swipes and finger-up are reported even when nothing lies under the
// finger.
TEST_F(InputFixture, GesturesSwipesAndBackKey) {
  std::vector<SwipeDirection> swipes;
  std::vector<bool> ups;
  world.input().onSwipe.Add([&](SwipeDirection d, Vec2, Vec2) { swipes.push_back(d); });
  world.input().onFingerUp.Add([&](Vec2, bool tap) { ups.push_back(tap); });
  int backs = 0;
  world.input().onBack.Add([&] { ++backs; });
  struct Case {
    Vec2 to;
    SwipeDirection want;
  } cases[] = {{{300, 40}, SwipeDirection::Right},
               {{-300, 40}, SwipeDirection::Left},
               {{20, 300}, SwipeDirection::Up},
               {{-20, -300}, SwipeDirection::Down}};
  // The longer axis decides the direction: (300, 40) is Right in spite of the 40 upwards. Targets
  // are canvas points, so positive y is Up.
  for (auto& c : cases) Drag({0, 0}, c.to);
  Drag({0, 0}, {50, 0});  // a drag too short for a swipe
  Tap({0, 0});
  EXPECT_EQ(swipes, (std::vector<SwipeDirection>{SwipeDirection::Right, SwipeDirection::Left,
                                                 SwipeDirection::Up, SwipeDirection::Down}));
  // One entry per lift: four swipes and the short drag report false, and only the final tap
  // reports true.
  EXPECT_EQ(ups, (std::vector<bool>{false, false, false, false, false, true}));
  world.input().queue().BackKey();
  world.Step(1 / 60.f);
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(world.input().backPressedThisFrame());
  world.Step(1 / 60.f);
  // The flag lasts for a single Step and is cleared by the next one without a release event.
  EXPECT_FALSE(world.input().backPressedThisFrame());
}

TEST_F(InputFixture, TypedTextGoesToTheFocusedComponentUntilAPressElsewhere) {
  struct Field : Pad {
    std::string text;
    int focusChanges = 0;
    void OnText(std::string_view t) override { text += t; }
    void OnKey(Key k) override {
      // pop_back on an empty string is undefined, hence the check.
      if (k == Key::Backspace && !text.empty()) text.pop_back();
    }
    void OnFocusChanged(bool) override { ++focusChanges; }
    // Replaces the journal note of Pad, so a click on the field shows up as focus instead.
    void OnPointerClick(PointerEvent&) override { world()->input().SetFocus(this); }
  };
  Node* n = world.CreateNode("field");
  n->rect.sizeDelta = {200, 200};
  auto* f = n->AddComponent<Field>();
  f->journal = &j;
  AddPad("elsewhere", {0, 500});
  // Queued ahead of the tap that gives focus, so it is handled while nothing is focused and is
  // dropped.
  world.input().queue().TextInput("lost");
  Tap({0, 0});
  world.input().queue().TextInput("ab");
  world.input().queue().TextInput("c");
  // All three events are handled in one Step in queue order: "ab", then "abc", then back to "ab".
  world.input().queue().Backspace();
  world.Step(1 / 60.f);
  EXPECT_EQ(f->text, "ab");
  Tap({0, 500});
  EXPECT_EQ(world.input().focused(), nullptr);
  world.input().queue().TextInput("x");
  world.Step(1 / 60.f);
  EXPECT_EQ(f->text, "ab");
  // One change for gaining focus and one for losing it; text sent afterwards causes none.
  EXPECT_EQ(f->focusChanges, 2);
}

}  // namespace
}  // namespace engine
