/*
 * Builds nodes from JSON prefabs and scenes written into a temporary asset folder. The tests cover
 * nested prefabs, references, error messages, optional pieces and scene changes. Greeter is the
 * probe: it loads fields, binds a node and counts its destructions. A prefab or scene that fails
 * must leave the world as it was, with the error naming the file and the place inside it. Scene
 * changes must also keep persistent nodes, and keep a node alive while its own Update is still
 * running.
 */
#include "engine/core/prefab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_fixture.h"
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

using testing_support::TempAssets;

// A behaviour that reads a field and a picture from its entry and binds a reference.
struct Greeter : Behaviour {
  std::string greeting;
  std::string icon;
  Node* label = nullptr;
  // Static, because it has to be read after the components are gone. It is shared by all Greeters,
  // so a test sets it to 0 before counting.
  static inline int destroyed = 0;
  void Load(const nlohmann::json& j, LoadContext& ctx) override {
    // "hi" is used when the entry has no greeting.
    greeting = ctx.String(j, "greeting", "hi");
    // The path is given and kept without its extension, as in "Common/icon" for icon.svg. A
    // picture that does not exist makes the whole load fail.
    icon = ctx.PicturePath(j, "icon");
  }
  // Binds by node name unless the entry's "refs" gives a path for the same key.
  void Bind(Binder& b) override { b("label", label); }
  void OnDestroy() override { ++destroyed; }
};

struct PrefabFixture : ::testing::Test {
  // The registry is global and the type name is fixed, so registering once for the suite is
  // enough.
  static void SetUpTestSuite() { ComponentRegistry::Global().Register<Greeter>("Greeter"); }
  TempAssets assets;
  void SetUp() override {
    assets.Write("Common/icon.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48"></svg>)");
    // The root is named "btn" here; an entry that uses this prefab can give its own name and
    // override parts of the rect.
    assets.Write("Common/button.json",
                 R"({"name": "btn", "rect": {"size": [300, 96]}, "children": [{"name": "label"}]})");
    // "refs" points the label at panel/title, while the button instance brings its own node named
    // "label". A search by name would therefore find a different node, and the test can tell the
    // two apart.
    assets.Write("Common/simple_dialog.json", R"({
      "name": "simple_dialog", "rect": {"stretch": true},
      "components": [{"type": "Greeter", "greeting": "salam", "icon": "Common/icon", "refs": {"label": "panel/title"}}],
      "children": [
        {"name": "panel", "rect": {"size": [800, 600], "pos": [0, 40]}, "children": [
          {"name": "title", "active": false},
          {"prefab": "Common/button", "name": "btn_ok", "rect": {"pos": [0, -200]}}
        ]}
      ]})");
  }
};

TEST_F(PrefabFixture, InstantiatesUnderAParentWithFieldsInstancesAndReferences) {
  World world;
  Node* holder = world.CreateNode("holder");
  Node* d = world.Instantiate("Common/simple_dialog", holder);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parent(), holder);
  EXPECT_EQ(d->Path(), "holder/simple_dialog");
  auto* g = d->GetComponent<Greeter>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->greeting, "salam");
  EXPECT_EQ(g->icon, "Common/icon");
  EXPECT_EQ(g->typeName(), "Greeter");
  EXPECT_EQ(g->label, d->Find("panel/title")) << "the refs entry wins over the name search";
  Node* ok = d->Find("panel/btn_ok");
  ASSERT_NE(ok, nullptr) << "an instance takes the name of its entry";
  // The size comes from the button prefab and the position below from the entry, so the two rects
  // are merged field by field.
  EXPECT_EQ(ok->Size(), (Vec2{300, 96}));
  EXPECT_EQ(ok->rect.anchoredPosition, (Vec2{0, -200}));
  ASSERT_NE(ok->Find("label"), nullptr);
  EXPECT_FALSE(d->Find("panel/title")->activeSelf());
  EXPECT_EQ(d->Size(), holder->Size()) << "stretched over its parent";

  // A second copy is independent of the first.
  Node* again = world.Instantiate("Common/simple_dialog");
  ASSERT_NE(again, nullptr);
  // Renames the panel of the copy only; the first dialog must still find its own under the old
  // name.
  again->Find("panel")->SetName("changed");
  EXPECT_NE(d->Find("panel"), nullptr);
}

TEST_F(PrefabFixture, BadFilesNameTheFileAndPathAndGiveNothingBack) {
  assets.Write("Bad/broken.json", R"({"name": "x", "children": [)");
  assets.Write("Bad/unknown.json", R"({"children": [{}, {"components": [{"type": "Nope"}]}]})");
  assets.Write("Bad/missing_child.json", R"({"children": [{"prefab": "Common/not_there"}]})");
  assets.Write("Bad/missing_picture.json",
               R"({"components": [{"type": "Greeter", "icon": "Common/no_icon"}]})");
  assets.Write("Bad/wrong_type.json", R"({"rect": {"pos": [1, "two"]}})");
  assets.Write("Bad/escape.json", R"({"children": [{"prefab": "../../etc/passwd"}]})");
  // Without a check for this, building the prefab would recurse without end.
  assets.Write("Bad/loop.json", R"({"children": [{"prefab": "Bad/loop"}]})");
  assets.Write("Bad/not_object.json", R"([1, 2])");
  // The failure lies one prefab deeper, so the message has to carry both places: the entry in
  // outer.json and the faulty type in unknown.json.
  assets.Write("Bad/outer.json", R"({"children": [{}, {"prefab": "Bad/unknown"}]})");
  struct Case {
    const char* path;
    std::vector<std::string> fragments;
  } cases[] = {
      {"Bad/broken", {"Bad/broken.json", "malformed JSON at byte"}},
      {"Bad/unknown",
       {"Bad/unknown.json", "/children/1/components/0/type", "unknown component type \"Nope\""}},
      {"Bad/missing_child", {"Bad/missing_child.json", "/children/0/prefab", "Common/not_there"}},
      {"Bad/missing_picture",
       {"Bad/missing_picture.json", "/components/0/icon", "missing resource \"Common/no_icon\""}},
      {"Bad/wrong_type", {"Bad/wrong_type.json", "/rect/pos", "expected [x, y]"}},
      {"Bad/escape", {"Bad/escape.json", "/children/0/prefab", "leaves the asset folder"}},
      {"Bad/loop", {"Bad/loop.json", "contains itself"}},
      {"Bad/not_object", {"Bad/not_object.json", "expected a node object"}},
      {"Bad/outer",
       {"Bad/outer.json: /children/1/prefab", "Bad/unknown.json: /children/1/components/0/type"}},
      {"Bad/does_not_exist", {"does_not_exist.json", "missing resource"}},
      {"../outside", {"not a valid path"}},
  };
  for (auto& c : cases) {
    // A new world and a new log capture per case keep one failure from counting towards the next.
    World world;
    Node* parent = world.CreateNode("parent");
    Greeter::destroyed = 0;
    LogCapture log;
    EXPECT_EQ(world.Instantiate(c.path, parent), nullptr) << c.path;
    EXPECT_EQ(parent->childCount(), 0u) << c.path << ": nothing half-built is left";
    // Fatal on purpose, since the loop below reads the first log line. A single error is expected
    // even for nested prefabs, so inner failures must not be logged separately.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << c.path;
    // Only fragments are compared. The place is written as a path with indices from 0:
    // /children/1/components/0/type is the type of the first component of the second child.
    for (auto& f : c.fragments)
      EXPECT_NE(log.lines()[0].text.find(f), std::string::npos)
          << c.path << " lacks " << f << " in: " << log.lines()[0].text;
    world.Step(1 / 60.f);  // the frame carries on
    // OnDestroy is owed only to components that were woken. The missing-picture case creates a
    // Greeter that fails while loading, and it must vanish without that call.
    EXPECT_EQ(Greeter::destroyed, 0) << "half-built components never woke";
  }
}

TEST_F(PrefabFixture, AnOptionalPieceThatCannotBeBuiltIsLeftOut) {
  // The file itself is valid, but its component type is not registered, so this piece exists and
  // yet cannot be built.
  assets.Write("Bad/needs_media.json", R"({"components": [{"type": "NotInThisBuild"}]})");
  assets.Write("Common/with_extras.json", R"({"name": "screen", "children": [
      {"name": "extra", "prefab": "Bad/needs_media", "optional": true},
      {"name": "gone", "prefab": "Common/none", "optional": true},
      {"name": "kept"}]})");
  World world;
  LogCapture log;
  Node* n = world.Instantiate("Common/with_extras");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->childCount(), 1u);
  EXPECT_NE(n->Find("kept"), nullptr);
  // Being optional turns a failure into something less than an error; the screen is built with
  // "kept" alone.
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(log.Contains("optional prefab left out")) << "a piece that exists but fails is still reported";
}

TEST_F(PrefabFixture, ScenesLoadAtOnceOrAtTheNextFrameAndKeptObjectsSurvive) {
  assets.Write("Scenes/welcome.json", R"({"nodes": [
      {"name": "DataManager", "persistent": true, "components": [{"type": "Greeter", "greeting": "kept"}]},
      {"name": "Canvas", "children": [{"name": "label"}, {"prefab": "Common/button", "name": "btn_guest"}]}]})");
  assets.Write("Scenes/menu.json", R"({"nodes": [{"name": "Canvas", "children": [{"name": "pages"}]}]})");
  assets.Write("Scenes/broken.json", R"({"nodes": [{"components": [{"type": "Nope"}]}]})");
  World world;
  ASSERT_TRUE(world.LoadScene("welcome"));
  EXPECT_EQ(world.sceneName(), "welcome");
  // Saved so that later checks can compare the pointer and prove it is the same node, not one
  // rebuilt under the same name.
  Node* keeper = world.Find("DataManager");
  ASSERT_NE(keeper, nullptr);
  EXPECT_TRUE(keeper->persistent());
  ASSERT_NE(world.Find("Canvas/btn_guest/label"), nullptr);
  Node* oldCanvas = world.Find("Canvas");
  // Counting starts here so that the check after the change covers only the switch itself.
  Greeter::destroyed = 0;

  // Only requests the change; the returned operation is polled, and the next Step carries it out.
  auto op = world.LoadSceneAsync("menu");
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(world.Find("Canvas"), oldCanvas) << "the switch waits for the next frame";
  world.Step(1 / 60.f);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(world.sceneName(), "menu");
  EXPECT_NE(world.Find("Canvas/pages"), nullptr);
  EXPECT_EQ(world.Find("Canvas/label"), nullptr);
  EXPECT_EQ(world.Find("DataManager"), keeper) << "kept across the change";
  EXPECT_EQ(keeper->GetComponent<Greeter>()->greeting, "kept");
  // The Greeter on the persistent node was neither destroyed nor created anew by the change.
  EXPECT_EQ(Greeter::destroyed, 0);

  // A scene that cannot be built leaves the current one in place.
  LogCapture log;
  // The new scene has to be built before the old one is dropped; otherwise a failure would leave
  // an empty world.
  EXPECT_FALSE(world.LoadScene("broken"));
  EXPECT_TRUE(log.Contains("Scenes/broken.json: /nodes/0/components/0/type"));
  EXPECT_EQ(world.sceneName(), "menu");
  EXPECT_NE(world.Find("Canvas/pages"), nullptr);
  auto bad = world.LoadSceneAsync("nowhere");
  world.Step(1 / 60.f);
  // A failed load is still marked done, so code that waits for isDone does not hang; failed tells
  // the two outcomes apart.
  EXPECT_TRUE(bad->isDone);
  EXPECT_TRUE(bad->failed);
  // A name that climbs out of the scene folder is refused.
  EXPECT_FALSE(world.LoadScene("../welcome"));

  // Going back builds the scene again; the kept object is not duplicated by the engine.
  ASSERT_TRUE(world.LoadScene("welcome"));
  EXPECT_EQ(world.Find("DataManager"), keeper);
}

TEST_F(PrefabFixture, LoadingASceneFromInsideAFrameKeepsTheCallerAlive) {
  assets.Write("Scenes/a.json", R"({"nodes": [{"name": "switcher"}]})");
  assets.Write("Scenes/b.json", R"({"nodes": [{"name": "arrived"}]})");
  struct Switcher : Behaviour {
    bool done = false;
    int updatesAfter = 0;
    void Update(float) override {
      // Set before the load below, so the scene change is requested only once.
      if (done) {
        ++updatesAfter;
        return;
      }
      done = true;
      // Runs while the world is updating this very component. The old nodes can be detached at
      // once but not freed until the frame is over, or the next statement would touch dead memory.
      world()->LoadScene("b");
      // Still safe to touch our own node here.
      node()->SetName("left");
    }
  };
  World world;
  ASSERT_TRUE(world.LoadScene("a"));
  // Added in code after loading, so this local type needs no registration.
  world.Find("switcher")->AddComponent<Switcher>();
  world.Step(1 / 60.f);
  EXPECT_NE(world.Find("arrived"), nullptr);
  EXPECT_EQ(world.Find("switcher"), nullptr);
  // The rename took place on a node already on its way out, so neither its old nor its new name is
  // found after the Step.
  EXPECT_EQ(world.Find("left"), nullptr);
  // One more frame checks that the update loop holds nothing of the removed node.
  world.Step(1 / 60.f);
}

}  // namespace
}  // namespace engine
