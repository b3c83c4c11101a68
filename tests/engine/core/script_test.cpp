/*
 * Checks Script, which turns text with one JSON step a line into steps and runs them against a
 * TestDriver. The parse test needs no scene; the others share a fixture that writes a small scene
 * to temporary assets, starts it and counts back presses. Small components play the UI: the button
 * rewrites a label and starts a delayed reveal, and the field takes focus and collects typed text.
 * The component types must be registered before the scene starts, because the scene names them by
 * string.
 */
#include "engine/testing/script.h"

#include <gtest/gtest.h>

#include <string>

#include "asset_fixture.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/sequence/sequence.h"
#include "engine/testing/driver.h"

namespace engine {
namespace {

using testing_support::TempAssets;

struct ScriptLabel : Component {
  std::string text;
  void Load(const nlohmann::json& j, LoadContext& ctx) override { text = ctx.String(j, "text"); }
  // Hands out the member itself, so a reader sees whatever the button last wrote; the pointer is
  // good only while the component lives.
  const std::string* DisplayedText() const override { return &text; }
};

// Expects a node that is still alive after the wait. Here it is a sibling of the button that owns
// the sequence.
Sequence ShowLater(Node* n) {
  co_await Wait(1.0);
  n->SetActive(true);
}

// A button that counts its taps, writes them into "label" and, one second after the first,
// shows "result".
struct ScriptButton : Component {
  int clicks = 0;
  bool IsPointerTarget() const override { return true; }
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent&) override {
    ++clicks;
    // The search starts at the button's parent, so it reaches the panel's own label ("inner") and
    // leaves the Canvas label at "idle".
    node()->parent()->Find("label")->GetComponent<ScriptLabel>()->text = "tapped " + std::to_string(clicks);
    // Only the first tap starts the reveal; a second tap must not queue another one.
    if (clicks == 1) world()->StartSequence(node(), ShowLater(node()->parent()->Find("result")));
  }
};

struct ScriptField : Component {
  std::string text;
  bool IsPointerTarget() const override { return true; }
  bool HandlesClick() const override { return true; }
  void OnPointerClick(PointerEvent&) override { world()->input().SetFocus(this); }
  // Appends instead of replacing, so two "type" steps add up: "ali" then " reza" gives "ali reza".
  void OnText(std::string_view t) override { text += t; }
  const std::string* DisplayedText() const override { return &text; }
};

struct ScriptFixture : ::testing::Test {
  // Runs once, before the first test of the suite. The strings are the "type" values used in the
  // scene JSON below.
  static void SetUpTestSuite() {
    auto& r = ComponentRegistry::Global();
    r.Register<ScriptLabel>("ScriptLabel");
    r.Register<ScriptButton>("ScriptButton");
    r.Register<ScriptField>("ScriptField");
  }
  // Two nodes are named "label", one under Canvas and one under panel, so a lookup that picks the
  // wrong one shows up as the wrong text. "result" starts inactive, which gives "wait_for"
  // something to wait for.
  void SetUp() override {
    assets.Write("Scenes/steps.json",
                 R"({"nodes": [{"name": "Canvas", "rect": {"stretch": true}, "children": [
      {"name": "label", "components": [{"type": "ScriptLabel", "text": "idle"}]},
      {"name": "panel", "rect": {"pos": [0, -300], "size": [600, 300]}, "children": [
        {"name": "btn", "rect": {"size": [300, 100]}, "components": [{"type": "ScriptButton"}]},
        {"name": "label", "components": [{"type": "ScriptLabel", "text": "inner"}]},
        {"name": "result", "active": false, "components": [{"type": "ScriptLabel", "text": "done"}]}]},
      {"name": "inp_name", "rect": {"pos": [0, 300], "size": [600, 100]}, "components": [{"type": "ScriptField"}]}
    ]}]})");
    ASSERT_TRUE(d.StartScene("steps"));
    // A test may call SetUp again on the same fixture, so the count is reset here and not only
    // where it is declared.
    backs = 0;
    d.world().input().onBack.Add([this] { ++backs; });
  }
  // Looks the button up on each call, so the count comes from the scene that is running now, even
  // after a second SetUp.
  int Clicks() { return d.Find("Canvas/panel/btn")->GetComponent<ScriptButton>()->clicks; }

  TempAssets assets;
  // Declared after assets, so it is destroyed first and the files outlive the driver.
  TestDriver d;
  int backs = 0;
};

TEST(ScriptParse, RefusesLinesThatAreNotStepsAndNamesTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"{\"wait\": 1", "line 1: not JSON"},
      {"[1, 2]", "line 1: a step is a JSON object"},
      {"{\"jump\": \"x\"}", "line 1: unknown step \"jump\""},
      {"{\"wait\": -1}", "line 1: \"wait\" takes a number of seconds"},
      {"{\"wait\": \"soon\"}", "line 1: \"wait\" takes a number of seconds"},
      {"{\"type\": [\"inp\"]}", "line 1: \"type\" takes [\"path\", \"text\"]"},
      {"{\"expect_text\": \"txt\"}", "line 1: \"expect_text\" takes [\"path\", \"text\"]"},
      {"{\"tap\": \"\"}", "line 1: \"tap\" takes a non-empty text"},
      {"{\"back\": false}", "line 1: \"back\" takes true"},
      {"{\"wait\": 1, \"tap\": \"btn\"}", "line 1: one step a line"},
      {"{\"timeout\": 3}", "line 1: no step in this line"},
      {"# the log-in\n\n  {\"tap\": \"btn\"}\n{\"tapp\": \"btn\"}", "line 4: unknown step \"tapp\""},
  };
  for (const auto& c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(s.Parse(c.text, error)) << c.text;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    // Holds even when a good step came before the bad line: a failed parse leaves no partial
    // script.
    EXPECT_TRUE(s.steps().empty());
  }
  Script ok;
  std::string error;
  ASSERT_TRUE(ok.Parse(
      "# comment\n{\"wait_for\": \"btn\", \"timeout\": 2.5}\n\n{\"screenshot\": \"a.png\"}\r\n", error))
      << error;
  ASSERT_EQ(ok.steps().size(), 2u);
  EXPECT_EQ(ok.steps()[0].line, 2);
  EXPECT_EQ(ok.steps()[0].target, "btn");
  EXPECT_DOUBLE_EQ(ok.steps()[0].timeout, 2.5);
  EXPECT_EQ(ok.steps()[1].line, 4);
  EXPECT_EQ(ok.steps()[1].text, "a.png");
}

TEST_F(ScriptFixture, RunsEveryKindOfStepByPathOrByName) {
  Script s;
  std::string error;
  // Targets are given as a bare name, a partial path and a full path. The plain "label" must
  // resolve to the one directly under Canvas, which no tap changes.
  ASSERT_TRUE(s.Parse(R"({"wait_for": "btn"}
{"tap": "panel/btn"}
{"expect_text": ["panel/label", "tapped 1"]}
{"expect_text": ["label", "idle"]}
{"wait_for": "result"}
{"expect_text": ["result", "done"]}
{"type": ["inp_name", "ali"]}
{"type": ["Canvas/inp_name", " reza"]}
{"back": true}
{"wait": 0.5}
{"tap": "btn"})",
                      error))
      << error;
  const double before = d.elapsed();
  ASSERT_TRUE(s.Run(d, error)) << error;
  EXPECT_EQ(Clicks(), 2);
  EXPECT_EQ(d.TextOf("Canvas/inp_name"), "ali reza");
  EXPECT_EQ(backs, 1);
  // "result" shows a second after the first tap; the script waited for it, then half a second.
  EXPECT_GE(d.elapsed() - before, 1.5);
}

TEST_F(ScriptFixture, AFailedStepSaysWhichAndWhyAndStopsTheRun) {
  struct Case {
    const char* script;
    const char* error;
    int clicks;  // taps that ran before the failure
  } cases[] = {
      {"{\"tap\": \"btn\"}\n{\"wait_for\": \"ghost\", \"timeout\": 2}\n{\"tap\": \"btn\"}",
       "step 2 (line 2: {\"wait_for\": \"ghost\", \"timeout\": 2}): no node \"ghost\" after 2 s", 1},
      {"{\"expect_text\": [\"Canvas/label\", \"tapped 5\"], \"timeout\": 1}\n{\"tap\": \"btn\"}",
       "step 1 (line 1: {\"expect_text\": [\"Canvas/label\", \"tapped 5\"], \"timeout\": 1}): "
       "\"Canvas/label\" shows "
       "\"idle\", not \"tapped 5\" after 1 s",
       0},
      // An inactive node is found but cannot be tapped.
      {"{\"tap\": \"result\", \"timeout\": 0.5}",
       "step 1 (line 1: {\"tap\": \"result\", \"timeout\": 0.5}): "
       "\"Canvas/panel/result\" is not active after 0.5 s",
       0},
      {"\n{\"wait_for\": \"panel/ghost\", \"timeout\": 0}",
       "step 1 (line 2: {\"wait_for\": \"panel/ghost\", "
       "\"timeout\": 0}): no node \"panel/ghost\" after 0 s",
       0},
  };
  for (const auto& c : cases) {
    // Starts the scene afresh for each case; otherwise the tap of the first case would still be
    // counted in the second, which expects 0.
    SetUp();
    Script s;
    std::string error;
    ASSERT_TRUE(s.Parse(c.script, error)) << error;
    EXPECT_FALSE(s.Run(d, error)) << c.script;
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Clicks(), c.clicks) << c.script;
  }
}

TEST_F(ScriptFixture, AWaitForGivesUpAtItsTimeOutInGameTime) {
  Script s;
  // Applies to steps without a "timeout" of their own, such as the one below.
  s.timeout = 3;
  std::string error;
  ASSERT_TRUE(s.Parse("{\"wait_for\": \"ghost\"}", error));
  const double before = d.elapsed();
  EXPECT_FALSE(s.Run(d, error));
  // Time moves in whole steps, so the wait may end slightly off 3 s; two steps of slack cover
  // that.
  EXPECT_NEAR(d.elapsed() - before, 3, 2 * d.step());
}

}  // namespace
}  // namespace engine
