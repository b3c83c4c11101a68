/*
 * Checks that widgets can be made from data: first by type name through the component registry,
 * then from prefab JSON with properties. The good prefab is parsed and built into a node tree, and
 * each widget is looked up by its node's name and compared with its entry. The bad entries each
 * have to make the whole build return null, with an error that names the file and the offending
 * field or value. No frame is stepped, so what is checked is the state straight after creation.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/prefab.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

template <class T>
bool Is(const Component* c) {
  // The cast gives null for a null pointer or an unrelated type. It also accepts types derived
  // from T, so it does not prove an exact match by itself.
  return dynamic_cast<const T*>(c) != nullptr;
}

TEST(WidgetRegistry, EveryWidgetIsKnownByName) {
  // Pairs each registered name with a test for the class it must create. The name is usually the
  // class name, but "Animation" stands for LegacyAnimation. A row here covers one name, so a newly
  // registered widget needs its own row to be checked.
  const struct {
    const char* name;
    bool (*is)(const Component*);
  } kWidgets[] = {{"Image", Is<Image>},
                  {"RawImage", Is<RawImage>},
                  {"LineDrawer", Is<LineDrawer>},
                  {"Text", Is<Text>},
                  {"Button", Is<Button>},
                  {"Toggle", Is<Toggle>},
                  {"ToggleGroup", Is<ToggleGroup>},
                  {"Dropdown", Is<Dropdown>},
                  {"InputField", Is<InputField>},
                  {"ScrollRect", Is<ScrollRect>},
                  {"PullToRefresh", Is<PullToRefresh>},
                  {"RecyclingList", Is<RecyclingList>},
                  {"VerticalLayoutGroup", Is<VerticalLayoutGroup>},
                  {"HorizontalLayoutGroup", Is<HorizontalLayoutGroup>},
                  {"GridLayoutGroup", Is<GridLayoutGroup>},
                  {"LayoutElement", Is<LayoutElement>},
                  {"CanvasGroup", Is<CanvasGroup>},
                  {"RectMask", Is<RectMask>},
                  {"SortingOverride", Is<SortingOverride>},
                  {"Animator", Is<Animator>},
                  {"Animation", Is<LegacyAnimation>},
                  {"AudioSource", Is<AudioSource>}};
  for (auto& w : kWidgets) {
    auto c = ComponentRegistry::Global().Create(w.name);
    // An unknown name ends the test here, because the checks that follow read through the pointer.
    // A wrong type only records a failure and lets the loop go on to the other names.
    ASSERT_NE(c, nullptr) << w.name;
    EXPECT_TRUE(w.is(c.get())) << w.name << " makes another type";
    // The component must report the same name it was created under, which also catches a derived
    // type that the cast would let through.
    EXPECT_EQ(c->typeName(), w.name);
  }
}

// Each child holds the widget under test, and its "name" is the key that the test passes to Find,
// so renaming a node here breaks the lookup there. The root carries two components of its own, and
// "list" carries three on one node.
const char* kDialog = R"({
  "name": "dialog",
  "components": [{"type": "CanvasGroup", "alpha": 0.5, "interactable": false},
                 {"type": "VerticalLayoutGroup", "padding": {"left": 4, "top": 8}, "spacing": 12,
                  "childAlignment": "middleCenter", "controlChildWidth": true}],
  "children": [
    {"name": "img", "components": [{"type": "Image", "sprite": "Common/panel", "color": "#ff000080",
                                     "imageType": "filled", "fillMethod": "radial", "fillAmount": 0.25,
                                     "slice": [1, 2, 3, 4]}]},
    {"name": "txt_title", "components": [{"type": "Text", "text": "سلام", "fontSize": 48, "align": "middleRight", "bold": true}]},
    {"name": "btn_ok", "components": [{"type": "Button", "interactable": false, "clickSound": "Sounds/click"}]},
    {"name": "inp_username", "components": [{"type": "InputField", "characterLimit": 12, "password": true}]},
    {"name": "drp", "components": [{"type": "Dropdown", "options": ["a", "b", "c"], "value": 2}]},
    {"name": "tgl", "components": [{"type": "Toggle", "isOn": true}]},
    {"name": "grid", "components": [{"type": "GridLayoutGroup", "cellSize": [90, 80], "spacing": [4, 6],
                                     "constraint": "fixedColumnCount", "constraintCount": 5}]},
    {"name": "list", "components": [{"type": "ScrollRect", "movementType": "clamped", "inertia": false},
                                    {"type": "RecyclingList", "spacing": 3, "paddingTop": 7},
                                    {"type": "PullToRefresh", "threshold": 120}]},
    {"name": "top", "components": [{"type": "SortingOverride", "sortingOrder": 9}]}
  ]
})";

TEST(WidgetPrefab, PropertiesAreReadFromTheComponentEntries) {
  World world;
  std::string error;
  auto root = world.prefabs().BuildFromJson(nlohmann::json::parse(kDialog), "dialog.json", error);
  // Stops the test when the build fails, since root is read from here on, and prints the builder's
  // own message as the reason.
  ASSERT_NE(root, nullptr) << error;
  auto* g = root->GetComponent<CanvasGroup>();
  EXPECT_FLOAT_EQ(g->alpha, 0.5f);
  EXPECT_FALSE(g->interactable);
  auto* v = root->GetComponent<VerticalLayoutGroup>();
  EXPECT_FLOAT_EQ(v->padding.left, 4);
  EXPECT_FLOAT_EQ(v->padding.top, 8);
  EXPECT_FLOAT_EQ(v->spacing, 12);
  EXPECT_EQ(v->childAlignment, Alignment::MiddleCenter);
  EXPECT_TRUE(v->controlChildWidth);

  auto* img = root->Find("img")->GetComponent<Image>();
  EXPECT_EQ(img->sprite, "Common/panel");
  // Colours are written as red, green, blue, alpha in hex; the last pair, 80, is 128 of 255, or
  // about 0.5.
  EXPECT_NEAR(img->color.a, 128 / 255.f, 1e-5);
  EXPECT_EQ(img->type, ImageType::Filled);
  // The short name "radial" in the JSON selects the full-circle method.
  EXPECT_EQ(img->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(img->fillAmount, 0.25f);
  EXPECT_FLOAT_EQ(img->slice[3], 4);

  auto* txt = root->Find("txt_title")->GetComponent<Text>();
  EXPECT_EQ(txt->text(), "سلام");
  EXPECT_FLOAT_EQ(txt->style.fontSize, 48);
  // One "align" word sets both axes: "middleRight" becomes Right across and Middle down.
  EXPECT_EQ(txt->style.hAlign, HAlign::Right);
  EXPECT_EQ(txt->style.vAlign, VAlign::Middle);
  EXPECT_TRUE(txt->style.bold);

  auto* btn = root->Find("btn_ok")->GetComponent<Button>();
  EXPECT_FALSE(btn->interactable);
  EXPECT_EQ(btn->clickSound, "Sounds/click");
  auto* inp = root->Find("inp_username")->GetComponent<InputField>();
  EXPECT_EQ(inp->characterLimit, 12);
  EXPECT_TRUE(inp->password);
  auto* drp = root->Find("drp")->GetComponent<Dropdown>();
  EXPECT_EQ(drp->options.size(), 3u);
  // The value is an index counted from 0, so 2 is the last of the three options.
  EXPECT_EQ(drp->value(), 2);
  EXPECT_TRUE(root->Find("tgl")->GetComponent<Toggle>()->isOn());
  auto* grid = root->Find("grid")->GetComponent<GridLayoutGroup>();
  EXPECT_EQ(grid->cellSize, (Vec2{90, 80}));
  EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
  EXPECT_EQ(grid->constraintCount, 5);
  Node* list = root->Find("list");
  EXPECT_EQ(list->GetComponent<ScrollRect>()->movementType, MovementType::Clamped);
  EXPECT_FALSE(list->GetComponent<ScrollRect>()->inertia);
  EXPECT_FLOAT_EQ(list->GetComponent<RecyclingList>()->paddingTop, 7);
  EXPECT_FLOAT_EQ(list->GetComponent<PullToRefresh>()->threshold, 120);
  // This component's settings are read back from the node itself, not from the component, so
  // building the prefab must already have passed them on.
  EXPECT_TRUE(root->Find("top")->overrideSorting);
  EXPECT_EQ(root->Find("top")->sortingOrder, 9);
}

TEST(WidgetPrefab, BadPropertiesFailNamingTheFileAndField) {
  World world;
  // The entries cover unknown words, wrong JSON types, a malformed colour, a path that climbs out
  // of its folder, and numbers of the right type but out of range, such as a constraintCount of 0.
  // Expected texts are fragments: mostly the path of the field, in two cases part of the message.
  struct Case {
    const char* component;
    const char* expected;
  } cases[] = {
      {R"({"type": "Image", "imageType": "round"})", "/components/0/imageType"},
      {R"({"type": "Image", "sprite": "../secret"})", "leaves the asset folder"},
      {R"({"type": "Image", "color": "#12"})", "/components/0/color"},
      {R"({"type": "Text", "fontSize": "big"})", "/components/0/fontSize"},
      {R"({"type": "GridLayoutGroup", "constraintCount": 0})", "/components/0/constraintCount"},
      {R"({"type": "VerticalLayoutGroup", "childAlignment": "top"})", "unknown alignment \"top\""},
      {R"({"type": "ScrollRect", "movementType": 3})", "/components/0/movementType"},
      {R"({"type": "InputField", "characterLimit": -1})", "/components/0/characterLimit"},
      {R"({"type": "Dropdown", "options": [1, 2]})", "/components/0/options"},
      {R"({"type": "PullToRefresh", "threshold": 0})", "/components/0/threshold"},
  };
  for (auto& c : cases) {
    // Wraps the entry in a child of the root, giving {"children": [{"components": [{"type":
    // "Image", "imageType": "round"}]}]} for the first case. A fault in a nested node must
    // therefore reach the caller and fail the whole tree.
    auto j = nlohmann::json::parse(std::string(R"({"children": [{"components": [)") + c.component + "]}]}");
    // A fresh string for each case, so text left by an earlier failure cannot satisfy the searches
    // below.
    std::string error;
    EXPECT_EQ(world.prefabs().BuildFromJson(j, "bad.json", error), nullptr) << c.component;
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    // A substring search, so the message may put the path of the child node in front of
    // "/components/0/...".
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace engine
