/*
 * Tests three arithmetic mini games and the text layout they depend on. The layout tests shape
 * phrases with a real font and compare glyph positions, since digits and signs inside
 * right-to-left text may be reordered or mirrored. The game tests load a template with questions
 * given as JSON, tap its buttons or call its handlers, and move time on with Advance to get past
 * animations and pauses. Verdicts and marked objects are read from the fixture's `marks`, which
 * stands in as the game's controller. Texts are compared after Bare has removed the direction
 * mark.
 */
#include "ChoiceGameFixture.h"
#include "client/core/helpers/Helper.h"
#include "client/matches/PlaySettings.h"
#include "client/minigames/calculation/CalculationControllers.h"
#include "engine/core/node.h"
#include "engine/text/font_library.h"
#include "engine/text/shaped_layouter.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace minigame_test {
namespace {

using namespace Zekora::Controllers;

std::string Shown(engine::Node* n) {
  auto* t = n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
  return t != nullptr ? t->text() : "";
}

// The operation text without the direction mark in front of it.
std::string Bare(const std::string& s) {
  // The mark takes three bytes in UTF-8, so its size is asked for and not assumed to be 1. A text
  // without it comes back unchanged.
  const std::string mark = "\u200E";
  return s.rfind(mark, 0) == 0 ? s.substr(mark.size()) : s;
}

// Phrases of digits and signs, laid out by the real shaper in the game's right-to-left
// text component: they must read left to right, and a lone sign must not be mirrored.
class ArithmeticText : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fonts = engine::FontLibrary::shared();
    // A skip in SetUp keeps the test body from running too, so no test meets an empty layouter.
    if (fonts == nullptr) GTEST_SKIP() << "no font on this machine";
    layouter = std::make_unique<engine::ShapedTextLayouter>(fonts);
  }
  engine::TextLayout Lay(const std::string& text) {
    engine::TextStyle style;
    style.shape = true;
    style.fontSize = 72;
    return layouter->Layout(text, style);
  }
  // The glyph drawn for the character at byte `at`: the shaper may fold the direction
  // mark into the cluster of the character after it.
  static const engine::PlacedGlyph* At(const engine::TextLayout& l, size_t at) {
    // Takes the glyph with the greatest cluster not beyond `at`. If the mark and a sign share
    // cluster 0, asking for byte 3 still finds that cluster; an exact match would find nothing.
    // Among glyphs of the same cluster the first one stays.
    const engine::PlacedGlyph* best = nullptr;
    for (const auto& g : l.glyphs)
      if (g.cluster <= at && (best == nullptr || g.cluster > best->cluster)) best = &g;
    // This records a failure without stopping the test, so the two helpers below must cope with
    // null and return 0.
    if (best == nullptr) ADD_FAILURE() << "no glyph for byte " << at;
    return best;
  }
  static float XOf(const engine::TextLayout& l, size_t at) {
    const auto* g = At(l, at);
    return g != nullptr ? g->pos.x : 0;
  }
  static uint32_t GlyphAt(const engine::TextLayout& l, size_t at) {
    const auto* g = At(l, at);
    return g != nullptr ? g->glyph : 0;
  }
  std::unique_ptr<engine::ShapedTextLayouter> layouter;
};

TEST_F(ArithmeticText, PhrasesKeepTheirOrderAndSignsTheirShape) {
  // LeftToRight puts the mark in front, so byte positions in a marked phrase are shifted by its
  // size.
  const size_t mark = std::string("\u200E").size();
  struct Case {
    std::string phrase;
    size_t first, last;  // bytes of the first and last character in reading order
  };
  // Positions count bytes, not characters: × and ÷ take two bytes each, so the last 6 of "8 × 6 -
  // 6" is the ninth character but sits at byte 9.
  for (const Case& c :
       {Case{"12 + 7", 0, 5}, Case{"8 × 6 - 6", 0, 9}, Case{"= 5,500", 0, 6}, Case{"÷ 3", 0, 3}}) {
    auto l = Lay(LeftToRight(c.phrase));
    EXPECT_LT(XOf(l, mark + c.first), XOf(l, mark + c.last)) << c.phrase;
  }
  // Without the mark the same phrase comes out backwards: the fault the mark prevents.
  auto bare = Lay("12 + 7");
  EXPECT_GT(XOf(bare, 0), XOf(bare, 5));

  // '>' alone would be drawn as '<'; with the mark it keeps its own shape.
  const uint32_t greater = GlyphAt(Lay("a>"), 1), less = GlyphAt(Lay("a<"), 1);
  // If the font drew both signs with one glyph, the comparisons below would prove nothing.
  ASSERT_NE(greater, less);
  EXPECT_EQ(GlyphAt(Lay(LeftToRight(">")), mark), greater);
  EXPECT_EQ(GlyphAt(Lay(LeftToRight("<")), mark), less);
  EXPECT_EQ(GlyphAt(Lay(">"), 0), less) << "the shaper no longer mirrors a lone sign";
}

TEST_F(ArithmeticText, PersianNextToAnAmountIsJoinedAndRightToLeft) {
  // The bill's unit and the hint lines are Persian next to digits: the word stays one
  // joined run to the left of the number, its letters not drawn in isolated forms.
  const std::string text = "5,000 تومان";
  auto l = Lay(text);
  const size_t word = text.find("ت");
  EXPECT_LT(XOf(l, word), XOf(l, 0)) << "the word comes after the number, reading right to left";
  EXPECT_LT(XOf(l, 0), XOf(l, 4)) << "the number still reads left to right";
  // The spaces keep the letters from joining, so each one takes its isolated form; joined letters
  // need less width in total.
  auto isolated = Lay("ت و م ا ن");
  float joined = 0, apart = 0;
  // Clusters from `word` on belong to the Persian word, so the digits and the space before it are
  // left out of the sum.
  for (const auto& g : l.glyphs)
    if (g.cluster >= word) joined += g.size.x;
  for (const auto& g : isolated.glyphs) apart += g.size.x;
  EXPECT_LT(joined, apart);
}

class ChainSums : public ChoiceGameTest {};

// The operations run in order: 12 + 5 = 17, then 17 × 2 = 34. `true_answer` is an index into
// `answers`, counted from 0, so 1 means "34".
const char* kChain =
    R"({"id":1,"operands":["12","+ 5","× 2"],"answers":["30","34","36","24"],"true_answer":1})";
const char* kChain2 = R"({"id":2,"operands":["7","- 3"],"answers":["4","5","3","6"],"true_answer":0})";

TEST_F(ChainSums, OneOperationAtATimeThenTheChoices) {
  auto* g = Load<SequentialCalculationsController>("SequentialCalculations", {kChain});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Bare(g->OperationText()), "12") << "the first operation shows at once";
  EXPECT_FALSE(g->objChoicesPanelInstance->activeSelf());
  for (const char* next : {"+ 5", "× 2"}) {
    ASSERT_TRUE(Tap(g->objNextButtonInstance));
    // The text changes in the middle of the pop, between 0.2 and 0.3 seconds after the tap. The
    // two checks on either side fail if the change comes too early or too late.
    Advance(0.2);
    EXPECT_NE(Bare(g->OperationText()), next) << "not before the pop has hidden the old one";
    Advance(0.1);
    EXPECT_EQ(Bare(g->OperationText()), next);
  }
  ASSERT_TRUE(Tap(g->objNextButtonInstance));  // the third press shows the choices
  EXPECT_TRUE(g->objChoicesPanelInstance->activeSelf());
  EXPECT_FALSE(g->objOPTextInstance->activeSelf());
  EXPECT_FALSE(g->objNextButtonInstance->activeSelf());
  std::vector<std::string> labels;
  for (int i = 0; i < 4; ++i) labels.push_back(Bare(Shown(g->ChoiceButton(i)->Child(1))));
  EXPECT_EQ(labels, (std::vector<std::string>{"30", "34", "36", "24"}));
  EXPECT_EQ(g->opNumber, 1);
}

TEST_F(ChainSums, AWrongChoiceMarksItAndTheRightOneThenTheNextChainStartsOver) {
  auto* g = Load<SequentialCalculationsController>("SequentialCalculations", {kChain, kChain2});
  ASSERT_NE(g, nullptr);
  // Calling the handler directly needs no waiting for the pop between presses. The chain has three
  // operations, so the third call brings up the choices.
  for (int i = 0; i < 3; ++i) g->NextButtonOnClick();
  ASSERT_TRUE(Tap(g->ChoiceButton(2)));
  ASSERT_EQ(marks.marked.size(), 1u);
  EXPECT_EQ(marks.marked[0], std::vector<engine::Node*>{g->ChoiceButton(2)});
  EXPECT_EQ(marks.markedRight[0], std::vector<engine::Node*>{g->ChoiceButton(1)});
  EXPECT_EQ(marks.markPauses[0], std::optional<float>(1.f));
  // Fails only if the tap is taken and also adds a verdict; a button that accepts the click
  // without judging it again is fine.
  EXPECT_FALSE(Tap(g->ChoiceButton(1)) && marks.iconVerdicts.size() > 1) << "a second tap is dropped";
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  // Long enough for the 1 second marking pause and the change to the next chain.
  Advance(1.6);
  EXPECT_EQ(Bare(g->OperationText()), "7");
  EXPECT_TRUE(g->objNextButtonInstance->activeSelf());
  EXPECT_FALSE(g->objChoicesPanelInstance->activeSelf());
  // The second chain has two operations, so two presses reach its choices.
  g->NextButtonOnClick();
  g->NextButtonOnClick();
  ASSERT_TRUE(Tap(g->ChoiceButton(0)));
  EXPECT_EQ(marks.iconVerdicts, (std::vector<bool>{false, true}));
  EXPECT_EQ(PlaySettings::correctAnswerNumber, 1);
  EXPECT_EQ(PlaySettings::mistakeAnswerNumber, 1);
}

class Comparison : public ChoiceGameTest {};

TEST_F(Comparison, TheRightSignsButtonIsMarkedWhateverWasTapped) {
  struct Case {
    const char* sign;
    int tapped;
    bool right;
    int holder;
  };
  // The last column is the button that holds the right sign: > is 0, = is 1 and < is 2. It is the
  // one marked right after a wrong tap, whichever button was tapped.
  const Case cases[] = {
      {"<", 1, false, 2}, {">", 0, true, 0}, {"=", 1, true, 1}, {"=", 2, false, 1}, {">", 2, false, 0},
  };
  for (const Case& c : cases) {
    // `marks` belongs to the fixture and lives through the whole loop, so results of the case
    // before would be counted again.
    marks.marked.clear();
    marks.markedRight.clear();
    marks.iconVerdicts.clear();
    // The verdict follows the `sign` field and not the phrases: 3 + 4 is less than 9 - 1 in every
    // case, yet the cases with > and = count those signs as right.
    const std::string data =
        std::string(R"({"id":1,"first_phrase":"3 + 4","second_phrase":"9 - 1","sign":")") + c.sign + "\"}";
    auto* g = Load<ComparisonController>("Comparison", {data});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Bare(Shown(g->objFirstPhraseTextInstance)), "3 + 4");
    EXPECT_EQ(Bare(Shown(g->objSecondPhraseTextInstance)), "9 - 1");
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Bare(Shown(g->objMatrixPanelInstance->Child(static_cast<size_t>(k)))),
                std::string(1, ComparisonController::kSigns[static_cast<size_t>(k)]));
    ASSERT_TRUE(Tap(g->objMatrixPanelInstance->Child(static_cast<size_t>(c.tapped))));
    EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{c.right}) << c.sign << " tapped " << c.tapped;
    if (!c.right) {
      ASSERT_EQ(marks.marked.size(), 1u);
      EXPECT_EQ(marks.marked[0][0], g->objMatrixPanelInstance->Child(static_cast<size_t>(c.tapped)));
      EXPECT_EQ(marks.markedRight[0][0], g->objMatrixPanelInstance->Child(static_cast<size_t>(c.holder)));
    }
    // Removes this case's game from the shared canvas before the next one is loaded.
    g->node()->Destroy();
    world->Step(0);
  }
  EXPECT_EQ(ComparisonController::ButtonOf('?'), 0) << "an unknown sign is taken as the first button";
}

class ExactChange : public ChoiceGameTest {
 protected:
  // Starts a bill of 5,000 followed by one of 1,500, so a test can also watch the change of
  // question. The result is null if the template failed to load, and callers must check it.
  ChangeMoneyController* Pay5000() {
    auto* g = Load<ChangeMoneyController>(
        "ChangeMoney", {R"({"coin_units":[500,1000,2000,5000],"coins":[2000,2000,1000,500],"cash":5000})",
                        R"({"coin_units":[500,1000],"coins":[500,1000],"cash":1500})"});
    Advance(1.0);  // the notes have faded in
    return g;
  }
  // The node must carry a CanvasGroup; it is used without a null check.
  static float Alpha(engine::Node* n) { return n->GetComponent<engine::CanvasGroup>()->alpha; }
};

TEST_F(ExactChange, TheBillIsPaidExactlyAtTheThirdNote) {
  auto* g = Pay5000();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Shown(g->resid->Child(0)), "5,000");
  ASSERT_EQ(g->Pieces().size(), 4u);
  EXPECT_EQ(Shown(g->Pieces()[3]), "500");
  EXPECT_EQ(g->selectedMonies->childCount(), 1u) << "one empty slot waits for the first note";
  EXPECT_EQ(Alpha(g->selectedMonies->Child(0)), 0) << "slots stay invisible";
  EXPECT_EQ(g->Pieces()[0]->GetComponent<engine::Image>()->color, g->moneyColors[2])
      << "2,000 is the third unit";
  EXPECT_EQ(Alpha(g->Pieces()[0]), 1);

  ASSERT_TRUE(Tap(g->Pieces()[0]));
  ASSERT_TRUE(Tap(g->Pieces()[1]));
  EXPECT_TRUE(marks.iconVerdicts.empty()) << "4,000 is not yet the bill";
  EXPECT_FALSE(Tap(g->Pieces()[0])) << "a note in the row cannot be picked again";
  EXPECT_EQ(g->totalMoneysSelected, 4000);
  // 2,000 + 2,000 + 1,000 meets the bill exactly, which judges the payment at once and sets the
  // running total back to 0; the 500 note stays unused.
  ASSERT_TRUE(Tap(g->Pieces()[2]));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{true});
  EXPECT_EQ(g->SumText(), "");
  EXPECT_EQ(g->totalMoneysSelected, 0);
  Advance(0.6);
  // The question number moves on before the picture does: after 0.6 seconds it is already 1 while
  // the old bill is still shown, and the new bill is there by 1.1 seconds.
  EXPECT_EQ(g->currentQuestionNumber, 1);
  EXPECT_NE(Shown(g->resid->Child(0)), "1,500") << "a right payment stays 0.7 s before the change";
  Advance(0.5);
  EXPECT_EQ(Shown(g->resid->Child(0)), "1,500");
  EXPECT_EQ(g->Pieces().size(), 2u);
  EXPECT_EQ(g->selectedMonies->childCount(), 1u);
}

TEST_F(ExactChange, OvershootingIsWrongAndShowsTheTotal) {
  auto* g = Pay5000();
  ASSERT_NE(g, nullptr);
  // 2,000 + 2,000 + 500 = 4,500 leaves the payment open; the 1,000 note then takes it to 5,500,
  // past the bill.
  for (int i : {0, 1, 3}) ASSERT_TRUE(Tap(g->Pieces()[static_cast<size_t>(i)]));
  EXPECT_TRUE(marks.iconVerdicts.empty()) << "4,500 is still below the bill";
  ASSERT_TRUE(Tap(g->Pieces()[2]));
  EXPECT_EQ(marks.iconVerdicts, std::vector<bool>{false});
  EXPECT_EQ(Bare(g->SumText()), "= " + Zekora::Helpers::Helper::SeparatNumber(5500));
  EXPECT_EQ(marks.markPauses, std::vector<std::optional<float>>{0.7f});
  // The penalty may be recorded by either runner, so the sum of both is what must be 1.
  EXPECT_EQ(runner.Count("AddDelay") + marks.Count("AddDelay"), 1u);
  // The four chosen notes flew into the first four slots of the row.
  Advance(0.55);
  // At 0.55 seconds the flights are over but the 0.7 second pause is not, so the row still holds
  // this question's slots.
  engine::Node* layer = g->flyLayer;
  ASSERT_EQ(layer->childCount(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    engine::Vec2 at = layer->Child(i)->WorldPosition(), slot = g->selectedMonies->Child(i)->WorldPosition();
    EXPECT_NEAR(at.x, slot.x, 1) << i;
    EXPECT_NEAR(at.y, slot.y, 1) << i;
    EXPECT_NEAR(layer->Child(i)->rect.rotation, 0, 0.01) << "chosen notes lie straight";
  }
}

TEST_F(ExactChange, ANotePickedWhileFadingInStaysPicked) {
  auto* g = Load<ChangeMoneyController>("ChangeMoney",
                                        {R"({"coin_units":[500,1000],"coins":[1000,1000,500],"cash":1500})"});
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(Tap(g->Pieces()[0]));  // before its fade-in is over
  Advance(1.0);
  EXPECT_EQ(Alpha(g->Pieces()[0]), 0) << "the fade-in must not bring a picked note back";
  EXPECT_FALSE(Tap(g->Pieces()[0]));
  // The other 1,000 note still fades in, so the pick holds for a single note and not for all of
  // its value.
  EXPECT_EQ(Alpha(g->Pieces()[1]), 1);
}

TEST(ExactChangeColours, DenominationsTakeTheirPlaceInTheUnitList) {
  const std::vector<engine::Color> colours = {engine::Color::FromBytes(1, 0, 0),
                                              engine::Color::FromBytes(2, 0, 0)};
  const std::vector<int> units = {500, 1000, 2000};
  EXPECT_EQ(ChangeMoneyController::ColourOf(1000, units, colours), colours[1]);
  // 2,000 has index 2 in the units, and with two colours 2 mod 2 gives colour 0.
  EXPECT_EQ(ChangeMoneyController::ColourOf(2000, units, colours), colours[0]) << "the table wraps around";
  EXPECT_EQ(ChangeMoneyController::ColourOf(5000, units, colours), std::nullopt) << "unknown keeps its own";
}

}  // namespace
}  // namespace minigame_test
