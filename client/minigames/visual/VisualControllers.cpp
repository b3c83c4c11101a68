/*
 * Runs five visual question games, turning the current question's JSON into nodes on screen and
 * judging the player's tap or swipe. RenderQuestion decodes into the `question` member and builds
 * or repaints nodes; the input handler compares the answer with `question` and passes the verdict,
 * with the nodes to mark right and wrong, to SubmitQuestionAnswer. A failed decode leaves
 * `question` empty, and the handlers then ignore input, as they do while isEnabled is false.
 * ChooseMoreController and ArrowController need OnGameStart to run before RenderQuestion, because
 * it sets the cells or the home position that rendering uses.
 */
#include "client/minigames/visual/VisualControllers.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "client/core/helpers/Helper.h"
#include "client/core/serial/Json.h"
#include "client/minigames/visual/SwipeDetector.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;
using Helpers::Helper;

namespace {

// Decodes one question's JSON into a Model. An index outside the list gives nullopt without a log
// line, while unreadable data is logged with `what` and the index, so callers only have to test
// the result.
template <class Model>
std::optional<Model> Parse(const std::vector<Models::QuestionModel>& questions, int index, const char* what) {
  if (index < 0 || index >= static_cast<int>(questions.size())) return std::nullopt;
  Model model;
  std::string error;
  if (!Serial::Decode(questions[static_cast<size_t>(index)].data, model, error)) {
    engine::LogError(std::string(what) + " question " + std::to_string(index) + " unreadable: " + error);
    return std::nullopt;
  }
  return model;
}

// Reads an optional list of colours in file order. A missing key gives an empty list and is no
// error; a value that is no list, or an entry that is no colour, is reported through ctx against
// the key.
std::vector<engine::Color> LoadColours(const nlohmann::json& j, const char* key, engine::LoadContext& ctx) {
  std::vector<engine::Color> out;
  auto it = j.find(key);
  if (it == j.end()) return out;
  if (!it->is_array()) ctx.FailAt(key, "expected a list of colours");
  for (const auto& c : *it) {
    engine::Color colour;
    if (!engine::ParseColor(c, colour)) ctx.FailAt(key, "not a colour");
    out.push_back(colour);
  }
  return out;
}

// Tolerates a null node and a node without an Image, so callers can pass Child(0) straight in.
void Paint(engine::Node* n, engine::Color c) {
  if (n == nullptr) return;
  if (auto* image = n->GetComponent<engine::Image>()) image->color = c;
}

// Replaces whatever listeners the button had, so a node that is wired again answers a tap once,
// with the newest handler.
void OnTap(engine::Node* n, std::function<void()> fn) {
  if (n == nullptr) return;
  if (auto* button = n->GetComponent<engine::Button>()) {
    button->RemoveAllListeners();
    button->AddListener(std::move(fn));
  }
}

// Lays out at once whichever of the two group types the node carries; it is called after children
// were added.
void Rebuild(engine::Node* n) {
  if (n == nullptr) return;
  if (auto* g = n->GetComponent<engine::GridLayoutGroup>()) g->ForceRebuild();
  if (auto* h = n->GetComponent<engine::HorizontalLayoutGroup>()) h->ForceRebuild();
}

}  // namespace

// ---- colour words ----

void ColorsController::Awake() {
  MultiQuestions::Awake();
  // ColourNamed compares these names exactly, so each must match the spelling in the question
  // data, including the space inside a two-part name.
  colorsList = {{"آبی", "#0288D1"},     {"قرمز", "#E64A19"},   {"سبز", "#388E3C"},  {"زرد", "#FBC02D"},
                {"سیاه", "#222222"},    {"صورتی", "#ff0090"},  {"بنفش", "#800080"}, {"نارنجی", "#f29500"},
                {"قهوه ای", "#8a4224"}, {"خاکستری", "#808080"}};
}

void ColorsController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  gameBtn = ctx.String(j, "gameBtn", gameBtn);
}

// An entry whose hex text does not parse is passed over and the search goes on, so nullopt means
// that no entry gave a usable colour.
std::optional<engine::Color> ColorsController::ColourNamed(const std::string& name) const {
  for (const auto& [n, hex] : colorsList) {
    if (n != name) continue;
    engine::Color c;
    if (engine::ParseColorText(hex, c)) return c;
  }
  return std::nullopt;
}

// Builds one button per colour in the question, wires each to VerifyAnswer with its position, then
// fits the grid to the number of buttons.
void ColorsController::RenderQuestion() {
  // Forgets the previous question's buttons; the vector holds plain pointers, so clearing it
  // destroys no node. It comes before the decode so that a failed question leaves no old buttons
  // to index.
  deletableObjects.clear();
  question = Parse<Models::ColorsModel>(questions, currentQuestionNumber, "colour words");
  if (!question) return;
  const int n = static_cast<int>(question->colors.size());
  for (int i = 0; i < n; ++i) {
    engine::Node* btn = world()->Instantiate(gameBtn, node());
    if (btn == nullptr || btn->childCount() < 2) return;
    btn->SetName("colour_" + std::to_string(i + 1));
    deletableObjects.push_back(btn);
    // The patch is painted in its real colour for every button, the answer included; a name
    // missing from the table leaves the prefab's own colour.
    if (auto colour = ColourNamed(question->colors[static_cast<size_t>(i)])) Paint(btn->Child(0), *colour);
    if (auto* label = btn->Child(1)->GetComponent<engine::Text>()) {
      // Only the label gives the answer away. With trueAnswer 2, buttons 0 and 1 carry the names
      // of their own patches, while button 2 shows differentColor over a patch painted as
      // colors[2].
      label->SetText(i == question->trueAnswer ? question->differentColor
                                               : question->colors[static_cast<size_t>(i)]);
      label->SetColor(engine::Color::White());
    }
    // `i` is captured by value, so each button keeps its own index after the loop has moved on.
    OnTap(btn, [this, i] { VerifyAnswer(i); });
  }
  if (auto* grid = node()->GetComponent<engine::GridLayoutGroup>()) {
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = std::max(1, Helper::FindBestColumnSize(n));
    grid->ForceRebuild();
  }
}

// A tap is matched by position: deletableObjects was filled in the order of question->colors, so
// index, button and trueAnswer count alike from 0.
void ColorsController::VerifyAnswer(int index) {
  if (!isEnabled || !question) return;
  // Bounds-checked lookup, needed for the tapped index and also for trueAnswer, which comes from
  // the question data.
  auto at = [this](int i) {
    return i >= 0 && i < static_cast<int>(deletableObjects.size()) ? deletableObjects[static_cast<size_t>(i)]
                                                                   : nullptr;
  };
  engine::Node* tapped = at(index);
  if (tapped == nullptr) return;
  const bool right = index == question->trueAnswer;
  std::vector<engine::Node*> trueObjs, falseObjs;
  // After a wrong tap both the tapped button and the right one are reported; after a right tap
  // both lists stay empty.
  if (!right) {
    falseObjs.push_back(tapped);
    if (engine::Node* r = at(question->trueAnswer)) trueObjs.push_back(r);
  }
  SubmitQuestionAnswer(right, trueObjs, falseObjs, tapped->WorldPosition(), deletableObjects, 1.0f);
}

// ---- most frequent colour ----

int ChooseMoreController::CountColours(const std::vector<int>& matrix) {
  // A set keeps one copy of each value, so {0, 2, 2, 1, 0} counts as 3.
  return static_cast<int>(std::set<int>(matrix.begin(), matrix.end()).size());
}

void ChooseMoreController::Bind(engine::Binder& b) {
  b("objMatrixPanelInstance", objMatrixPanelInstance);
}

// Gives null for an index without a cell, which lets VerifyAnswer drop the tap.
engine::Node* ChooseMoreController::Cell(int i) const {
  return i >= 0 && i < static_cast<int>(cells_.size()) ? cells_[static_cast<size_t>(i)] : nullptr;
}

// Builds the cells once, sized by the first question; RenderQuestion then only repaints them, so
// later questions share this grid and its tap handlers.
void ChooseMoreController::OnGameStart() {
  cells_.clear();
  auto first = Parse<Models::ChooseMoreModel>(questions, 0, "most frequent colour");
  engine::Node* templ = objMatrixPanelInstance->Child(0);
  if (!first || templ == nullptr) return;
  // The number of palette colours is also fixed here by the first question, and RenderQuestion
  // asks for that many each time.
  numOfColors = CountColours(first->matrix);
  const int n = static_cast<int>(first->matrix.size());
  for (int i = 0; i < n; ++i) {
    // The panel already holds the first cell, so it is reused for index 0 and only the remaining n
    // - 1 are instantiated.
    engine::Node* cell =
        i == 0 ? templ : world()->Instantiate("MiniGames/Parts/ChooseMoreCell", objMatrixPanelInstance);
    if (cell == nullptr) return;
    cell->SetName("cell_" + std::to_string(i + 1));
    cell->SetActive(true);
    // The handler stores a position, not a colour, so it stays valid when the next question
    // repaints the cell.
    OnTap(cell, [this, i] { VerifyAnswer(i); });
    cells_.push_back(cell);
  }
  // Square cells that fill the panel's width.
  if (auto* grid = objMatrixPanelInstance->GetComponent<engine::GridLayoutGroup>()) {
    // At least one column, since the next step divides by this number.
    const int cols = std::max(1, Helper::FindBestColumnSize(n));
    const float w = objMatrixPanelInstance->Size().x;
    // The gaps between columns are taken off the width before it is shared out. With a width of
    // 620, spacing 10 and 4 columns, side is (620 - 30) / 4 = 147.5.
    const float side = (w - grid->spacing.x * static_cast<float>(cols - 1)) / static_cast<float>(cols);
    grid->cellSize = {side, side};
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = cols;
    grid->ForceRebuild();
  }
}

// Draws a fresh palette and paints the existing cells from it, so the same matrix value may look
// different in the next question.
void ChooseMoreController::RenderQuestion() {
  question = Parse<Models::ChooseMoreModel>(questions, currentQuestionNumber, "most frequent colour");
  if (!question) return;
  // Matrix values are indexes into this palette: with numOfColors 3, the values 0, 1 and 2 have a
  // colour.
  palette = Helper::GetRandomColor(numOfColors, random);
  if (question->matrix.size() > cells_.size())
    engine::LogError("most frequent colour: question " + std::to_string(currentQuestionNumber) +
                     " has more cells than the first one");
  // Stops at the shorter of the two lists, so surplus matrix values are not drawn. A value outside
  // the palette leaves its cell as it was.
  for (size_t i = 0; i < cells_.size() && i < question->matrix.size(); ++i) {
    const int value = question->matrix[i];
    if (value >= 0 && value < static_cast<int>(palette.size()))
      Paint(cells_[i]->Child(0), palette[static_cast<size_t>(value)]);
  }
}

// Judges the value under the tapped cell, not the cell itself, so any cell of the most frequent
// colour is a right answer.
void ChooseMoreController::VerifyAnswer(int cellIndex) {
  if (!isEnabled || !question) return;
  if (cellIndex < 0 || cellIndex >= static_cast<int>(question->matrix.size())) return;
  engine::Node* tapped = Cell(cellIndex);
  if (tapped == nullptr) return;
  const int tappedValue = question->matrix[static_cast<size_t>(cellIndex)];
  std::vector<engine::Node*> trueObjs, falseObjs;
  // Gathers whole colour groups. For matrix {0, 1, 1, 2} with trueAnswer 1, tapping cell 3 puts
  // cells 1 and 2 in trueObjs and cell 3 in falseObjs, and cell 0 in neither. On a right tap the
  // first test catches the whole group, so falseObjs stays empty.
  for (size_t i = 0; i < question->matrix.size() && i < cells_.size(); ++i) {
    if (question->matrix[i] == question->trueAnswer)
      trueObjs.push_back(cells_[i]);
    else if (question->matrix[i] == tappedValue)
      falseObjs.push_back(cells_[i]);
  }
  SubmitQuestionAnswer(tappedValue == question->trueAnswer, trueObjs, falseObjs, tapped->WorldPosition(), {},
                       1.0f);
}

// ---- single card ----

void SingleCardController::Bind(engine::Binder& b) {
  b("objMatrixPanelInstance", objMatrixPanelInstance);
}

void SingleCardController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  btnPrfb = ctx.String(j, "btnPrfb", btnPrfb);
}

// Lays out up to nine cards, each made from three parallel lists: picture number, colour index and
// rotation. The colour and rotation lists may be shorter than the picture list.
void SingleCardController::RenderQuestion() {
  deletableObjects.clear();
  question = Parse<Models::SingleCardDetails>(questions, currentQuestionNumber, "single card");
  if (!question) return;
  // One random colour is drawn per question and shared by the cards without a colour of their own,
  // so among those the colour gives no hint.
  questionColour = Helper::GetRandomColor(1, random).at(0);
  const size_t n = std::min<size_t>(question->matrix.size(), 9);
  for (size_t i = 0; i < n; ++i) {
    engine::Node* card = world()->Instantiate(btnPrfb, objMatrixPanelInstance);
    if (card == nullptr || card->Child(0) == nullptr) return;
    card->SetName("card_" + std::to_string(i + 1));
    deletableObjects.push_back(card);
    engine::Node* picture = card->Child(0);
    if (auto* image = picture->GetComponent<engine::Image>()) {
      image->SetSprite("MiniGames/Content/SingleCard/" + std::to_string(question->matrix[i]));
      // -1 stands for no own colour. It is used when the list is too short, and any index outside
      // Helper::colors ends in questionColour in the same way.
      const int c = i < question->color.size() ? question->color[i] : -1;
      image->color = c >= 0 && c < static_cast<int>(Helper::colors.size())
                         ? Helper::colors[static_cast<size_t>(c)]
                         : questionColour;
    }
    // Set on the picture rather than the card, so the button around it stays upright.
    picture->rect.rotation = i < question->rotation.size() ? static_cast<float>(question->rotation[i]) : 0.f;
    const int index = static_cast<int>(i);
    OnTap(card, [this, index] { VerifyAnswer(index); });
  }
  Rebuild(objMatrixPanelInstance);
}

void SingleCardController::VerifyAnswer(int buttonIndex) {
  if (!isEnabled || !question) return;
  if (buttonIndex < 0 || buttonIndex >= static_cast<int>(deletableObjects.size())) return;
  engine::Node* tapped = deletableObjects[static_cast<size_t>(buttonIndex)];
  // trueAnswer counts from 1 here, while the buttons count from 0: tapping the third card gives 2
  // + 1 = 3.
  const bool right = buttonIndex + 1 == question->trueAnswer;
  std::vector<engine::Node*> trueObjs, falseObjs;
  if (!right) {
    falseObjs.push_back(tapped);
    // Back to a zero-based position. A trueAnswer of 0 becomes -1 and the bounds test below leaves
    // trueObjs empty.
    const int answer = question->trueAnswer - 1;
    if (answer >= 0 && answer < static_cast<int>(deletableObjects.size()))
      trueObjs.push_back(deletableObjects[static_cast<size_t>(answer)]);
  }
  SubmitQuestionAnswer(right, trueObjs, falseObjs, tapped->WorldPosition(), deletableObjects, 1.0f);
}

// ---- merged grids ----

Vec2 MergeController::CalcTableCellSize(float width, float spacing, int rows, int cols) {
  // Raises zero or negative counts to 1, which keeps the divisions below defined.
  rows = std::max(1, rows);
  cols = std::max(1, cols);
  // Both axes divide the same width, so the table is as tall as it is wide and the cells need not
  // be square. With width 320, spacing 10, 2 rows and 3 columns, a cell is 100 wide and 155 high.
  return {(width - spacing * static_cast<float>(cols - 1)) / static_cast<float>(cols),
          (width - spacing * static_cast<float>(rows - 1)) / static_cast<float>(rows)};
}

void MergeController::Bind(engine::Binder& b) {
  b("objQuestionTables", objQuestionTables);
  b("objAnswerTables", objAnswerTables);
}

void MergeController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  colorPallet = LoadColours(j, "colorPallet", ctx);
}

// Makes one table under `row` and fills its grid from a flat on/off list, which the fixed column
// count wraps into rows. It reads the size from `question`, so that must be set first. Returns
// null when the table or its grid is missing.
engine::Node* MergeController::AddTable(engine::Node* row, const std::vector<bool>& cells) {
  engine::Node* table = world()->Instantiate(objTablePrefab, row);
  if (table == nullptr || table->Child(0) == nullptr) return nullptr;
  // Recorded before the cells are made; they hang below the table, so the table alone stands for
  // them in this list.
  deletableObjects.push_back(table);
  engine::Node* grid = table->Child(0);
  if (auto* layout = grid->GetComponent<engine::GridLayoutGroup>()) {
    layout->cellSize =
        CalcTableCellSize(grid->Size().x, layout->spacing.x, question->rowNumber, question->colNumber);
    layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = std::max(1, question->colNumber);
  }
  // The first cells.size() additions come after the hidden child the prefab brings along. Off
  // cells are added too, because each one holds a place in the grid.
  for (size_t i = 0; i < cells.size(); ++i) {
    engine::Node* cell = world()->Instantiate(cellPrefab, grid);
    if (cell == nullptr) break;
    cell->SetName(cells[i] ? "on" : "off");
    cell->SetActive(true);
    if (cells[i]) Paint(cell, onColour);
  }
  Rebuild(grid);
  return table;
}

// Draws the question tables with a plus between neighbours, then the answer tables, which alone
// receive a tap handler.
void MergeController::RenderQuestion() {
  deletableObjects.clear();
  answerTables.clear();
  question = Parse<Models::MergeModel>(questions, currentQuestionNumber, "merged grids");
  if (!question) return;
  // One colour is picked for the whole question before any table is built, so question and answer
  // tables match. With an empty palette onColour keeps its earlier value.
  if (!colorPallet.empty())
    onColour = colorPallet[std::uniform_int_distribution<size_t>(0, colorPallet.size() - 1)(random)];
  for (size_t k = 0; k < question->questionTables.size(); ++k) {
    // The plus goes in before every table but the first, so three tables get two signs.
    if (k > 0)
      if (engine::Node* plus = world()->Instantiate(objPlusPrefab, objQuestionTables))
        deletableObjects.push_back(plus);
    if (engine::Node* table = AddTable(objQuestionTables, question->questionTables[k])) {
      table->SetName("question_" + std::to_string(k + 1));
      // Question and answer tables come from the same prefab; without its Button a question table
      // does not react to taps.
      if (auto* button = table->GetComponent<engine::Button>()) table->RemoveComponent(button);
    }
  }
  for (size_t k = 0; k < question->answerTables.size(); ++k) {
    engine::Node* table = AddTable(objAnswerTables, question->answerTables[k]);
    if (table == nullptr) continue;
    table->SetName("answer_" + std::to_string(k + 1));
    const int index = static_cast<int>(k);
    OnTap(table, [this, index] { VerifyAnswer(index); });
    answerTables.push_back(table);
  }
  Rebuild(objQuestionTables);
  Rebuild(objAnswerTables);
}

// Works on answerTables, which holds the answers alone, since deletableObjects also contains the
// question tables and plus signs. trueAnswer counts from 0.
void MergeController::VerifyAnswer(int clickedButton) {
  if (!isEnabled || !question) return;
  if (clickedButton < 0 || clickedButton >= static_cast<int>(answerTables.size())) return;
  engine::Node* tapped = answerTables[static_cast<size_t>(clickedButton)];
  const bool right = clickedButton == question->trueAnswer;
  std::vector<engine::Node*> trueObjs, falseObjs;
  if (!right) {
    falseObjs.push_back(tapped);
    if (question->trueAnswer >= 0 && question->trueAnswer < static_cast<int>(answerTables.size()))
      trueObjs.push_back(answerTables[static_cast<size_t>(question->trueAnswer)]);
  }
  SubmitQuestionAnswer(right, trueObjs, falseObjs, tapped->WorldPosition(), deletableObjects, 1.0f);
}

// ---- arrow ----

void ArrowController::Bind(engine::Binder& b) {
  b("objArrowImageInstance", objArrowImageInstance);
}

void ArrowController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiQuestions::Load(j, ctx);
  blueBackground = ctx.String(j, "blueBackground", blueBackground);
  redBackground = ctx.String(j, "redBackground", redBackground);
  // angelPos is optional; without it the list stays empty and RenderQuestion shows the board in
  // place with no slide.
  if (auto it = j.find("angelPos"); it != j.end()) {
    if (!it->is_array()) ctx.FailAt("angelPos", "expected a list of [x, y]");
    for (const auto& p : *it) {
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        ctx.FailAt("angelPos", "expected [x, y]");
      angelPos.push_back({p[0].get<float>(), p[1].get<float>()});
    }
  }
}

SwipeDetector* ArrowController::Detector() const {
  return objArrowImageInstance != nullptr ? objArrowImageInstance->GetComponent<SwipeDetector>() : nullptr;
}

// Remembers the resting place and connects the swipe detector. A matching swipe sets ansIsTrue
// through dragTrueDir, and onSwipeFinger submits that flag, so the detector has to report the
// direction before the swipe.
void ArrowController::OnGameStart() {
  // Must be taken before the first question, since RenderQuestion moves the node away and uses
  // home_ as the place to return to.
  home_ = node()->rect.anchoredPosition;
  if (auto* d = Detector()) {
    // Eight directions on the hardest level need a narrower cone than four.
    d->tolerance = difficulty >= 2 ? SwipeDetector::kEightWayTolerance : SwipeDetector::kFourWayTolerance;
    d->onRightDirection = [this] { dragTrueDir(); };
    d->onSwipe = [this] { onSwipeFinger(); };
  }
}

void ArrowController::RenderQuestion() {
  // Clears the verdict of the previous question; otherwise one right swipe would count for the
  // next question as well.
  ansIsTrue = false;
  question = Parse<Models::ArrowModel>(questions, currentQuestionNumber, "arrow");
  if (!question) return;
  if (auto* image = node()->GetComponent<engine::Image>())
    image->SetSprite(question->color ? blueBackground : redBackground);
  objArrowImageInstance->rect.rotation = static_cast<float>(question->direction);
  // Turns trueAnswer into the same angle measured the other way round. 90 becomes 270, and 0
  // becomes 360, which the outer remainder brings back to 0.
  if (auto* d = Detector()) d->requiredAngle = static_cast<float>((360 - question->trueAnswer % 360) % 360);
  // A slide still running from the last question would keep moving the node, so it is cancelled
  // before the position is set.
  world()->tweens().Cancel(node());
  node()->rect.anchoredPosition = home_;
  // moveAngel picks the start offset, and the board slides home from there in 0.2 seconds. An
  // index outside the list, such as -1, means no slide.
  if (question->moveAngel >= 0 && question->moveAngel < static_cast<int>(angelPos.size())) {
    node()->rect.anchoredPosition = home_ + angelPos[static_cast<size_t>(question->moveAngel)];
    world()->tweens().Move(node(), home_, 0.2f);
  }
}

// Submits whatever dragTrueDir left in ansIsTrue. No nodes are passed, as there is no choice on
// screen to mark.
void ArrowController::onSwipeFinger() {
  if (!isEnabled || !question) return;
  SubmitQuestionAnswer(ansIsTrue, {}, {}, node()->WorldPosition(), {}, 1.0f);
}

}  // namespace Zekora::Controllers
