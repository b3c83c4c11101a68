/*
 * Checks TestDriver against a small JSON scene made of components defined here. Each test starts
 * from a freshly written and loaded scene, acts on nodes by path, and reads the outcome from
 * displayed text, screen positions, visibility or the last error. The components must be in the
 * global registry before the scene loads, because the JSON refers to them by type name.
 */
#include "engine/testing/driver.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_fixture.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {
namespace {

using testing_support::TempAssets;

// Small widgets of our own so the driver is tested without the widget library.
struct Label : Component {
  std::string text;
  void Load(const nlohmann::json& j, LoadContext& ctx) override { text = ctx.String(j, "text"); }
  const std::string* DisplayedText() const override { return &text; }
};
struct Counter : Component {
  int clicks = 0;
  bool IsPointerTarget() const override { return true; }
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent&) override {
    ++clicks;
    // The lookup goes through the parent, so the Counters under Canvas share one label. A Counter
    // needs a sibling named "label" with a node behind it, as the result of Find is used directly.
    if (auto* l = node()->parent()->Find("label")->GetComponent<Label>())
      l->text = "clicked " + std::to_string(clicks);
  }
};
struct Draggable : Component {
  bool IsPointerTarget() const override { return true; }
  bool HandlesDrag() const override { return true; }
  // The delta is added in canvas units, where y grows upwards.
  void OnDrag(PointerEvent& e) override { node()->rect.anchoredPosition += e.delta; }
};
struct Field : Component {
  std::string text;
  bool IsPointerTarget() const override { return true; }
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent&) override { world()->input().SetFocus(this); }
  void OnText(std::string_view t) override {
    // Filtering per character keeps the good part of a mixed input: "09a12" becomes "0912".
    for (char c : t)
      if (c >= '0' && c <= '9') text += c;  // digits only
  }
  const std::string* DisplayedText() const override { return &text; }
};
// Starts opaque; a test lowers alpha to 0 to hide the whole subtree, not just this node.
struct Fader : Component {
  float alpha = 1;
  bool GetSubtreeEffect(SubtreeEffect& e) const override {
    e.alpha = alpha;
    return true;
  }
};

struct DriverFixture : ::testing::Test {
  static void SetUpTestSuite() {
    auto& r = ComponentRegistry::Global();
    r.Register<Label>("TestLabel");
    r.Register<Counter>("TestCounter");
    r.Register<Draggable>("TestDraggable");
    r.Register<Field>("TestField");
    r.Register<Fader>("TestFader");
  }
  // Declared before the driver, so the asset root already points at the temporary folder when the
  // driver is built, and is restored only after the driver is gone.
  TempAssets assets;
  TestDriver d;
  void SetUp() override {
    // "under" and "cover" share the centre (300, 0); "cover" comes later and is 400 x 400, so it
    // takes the pointer there.
    assets.Write("Scenes/form.json", R"({"nodes": [{"name": "Canvas", "rect": {"stretch": true}, "children": [
      {"name": "label", "components": [{"type": "TestLabel", "text": "idle"}]},
      {"name": "btn", "rect": {"pos": [0, -300], "size": [300, 100]}, "components": [{"type": "TestCounter"}]},
      {"name": "hidden", "active": false, "rect": {"pos": [0, 300]}, "components": [{"type": "TestCounter"}]},
      {"name": "under", "rect": {"pos": [300, 0]}, "components": [{"type": "TestCounter"}]},
      {"name": "cover", "rect": {"pos": [300, 0], "size": [400, 400]}, "components": [{"type": "TestCounter"}]},
      {"name": "piece", "rect": {"pos": [-300, 600], "size": [120, 120]}, "components": [{"type": "TestDraggable"}]},
      {"name": "inp_phone", "rect": {"pos": [0, -600], "size": [600, 100]}, "components": [{"type": "TestField"}]},
      {"name": "faded", "rect": {"pos": [0, 800]}, "components": [{"type": "TestFader"}],
       "children": [{"name": "inside", "components": [{"type": "TestLabel", "text": "x"}]}]}
    ]}]})");
    // A fatal failure here makes gtest skip the test body, so the tests can rely on a loaded
    // scene.
    ASSERT_TRUE(d.StartScene("form"));
  }
};

TEST_F(DriverFixture, TapsReadTextsAndSaysWhyATapCouldNotHappen) {
  EXPECT_EQ(d.TextOf("Canvas/label"), "idle");
  EXPECT_TRUE(d.Tap("Canvas/btn"));
  EXPECT_TRUE(d.Tap("Canvas/btn"));
  EXPECT_EQ(d.TextOf("Canvas/label"), "clicked 2");

  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {{"Canvas/missing", "no node"},
               {"Canvas/hidden", "not active"},
               {"Canvas/under", "covered by \"Canvas/cover\""}};
  for (auto& c : cases) {
    EXPECT_FALSE(d.Tap(c.path)) << c.path;
    EXPECT_NE(d.lastError().find(c.reason), std::string::npos) << d.lastError();
  }
  EXPECT_EQ(d.Find("Canvas/under")->GetComponent<Counter>()->clicks, 0);
}

TEST_F(DriverFixture, DragsTypesAndReadsPositionsAndVisibility) {
  Vec2 before = d.ScreenPosition("Canvas/piece");
  // The piece sits at canvas (-300, 600). With the origin at the centre of a 1080 x 1920 screen
  // and y flipped, that is screen (240, 360).
  EXPECT_NEAR(before.x, 540 - 300, 0.01f);
  EXPECT_NEAR(before.y, 960 - 600, 0.01f);
  ASSERT_TRUE(d.Drag("Canvas/piece", {200, -100}));
  Vec2 after = d.ScreenPosition("Canvas/piece");
  EXPECT_NEAR(after.x - before.x, 200, 0.01f);
  EXPECT_NEAR(after.y - before.y, 100, 0.01f) << "screen y grows downwards";

  ASSERT_TRUE(d.Type("Canvas/inp_phone", "09a12"));
  EXPECT_EQ(d.TextOf("Canvas/inp_phone"), "0912");
  EXPECT_FALSE(d.Type("Canvas/label", "x")) << "a node that takes no focus";

  EXPECT_TRUE(d.IsVisible("Canvas/faded/inside"));
  d.Find("Canvas/faded")->GetComponent<Fader>()->alpha = 0;
  EXPECT_FALSE(d.IsVisible("Canvas/faded/inside"));
  EXPECT_FALSE(d.IsVisible("Canvas/hidden"));
  // Zero width on one axis is enough to make a node count as invisible.
  d.Find("Canvas/btn")->rect.scale = {0, 1};
  EXPECT_FALSE(d.IsVisible("Canvas/btn"));
}

}  // namespace
}  // namespace engine
