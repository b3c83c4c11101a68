#pragma once
// The visual choice games: look at a picture, give one answer per question.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class SwipeDetector;

// Colour patches with colour names; one name is not its patch's colour.
class ColorsController : public MultiQuestions {
 public:
  // Colour names as the questions spell them, with their colours.
  std::vector<std::pair<std::string, std::string>> colorsList;
  std::optional<Models::ColorsModel> question;
  std::string gameBtn = "MiniGames/Parts/ColorButton";  // child 0 the patch, child 1 the label
  std::vector<engine::Node*> deletableObjects;

  // The colour named `name`, when the table has it.
  std::optional<engine::Color> ColourNamed(const std::string& name) const;

  void Awake() override;
  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(int index);
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
};

// A grid of coloured cells: tap the colour that fills the most of them.
class ChooseMoreController : public MultiQuestions {
 public:
  engine::Node* objMatrixPanelInstance = nullptr;  // child 0 is the first cell
  std::optional<Models::ChooseMoreModel> question;
  int numOfColors = 0;
  std::vector<engine::Color> palette;  // this question's colours, by value

  // Distinct values of a matrix.
  static int CountColours(const std::vector<int>& matrix);
  engine::Node* Cell(int i) const;

  void OnGameStart() override;
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(int cellIndex);
  void Bind(engine::Binder& b) override;

 private:
  std::vector<engine::Node*> cells_;
};

// Cards in pairs and one that stands alone; a card is its picture and its colour.
class SingleCardController : public MultiQuestions {
 public:
  engine::Node* objMatrixPanelInstance = nullptr;
  std::vector<engine::Node*> deletableObjects;
  std::string btnPrfb = "MiniGames/Parts/SingleCardButton";  // child 0 the picture
  std::optional<Models::SingleCardDetails> question;
  engine::Color questionColour;  // the colour of every card without its own

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(int buttonIndex);
  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
};

// On/off grids joined by plus signs, and answer grids: tap the one that shows them merged.
class MergeController : public MultiQuestions {
 public:
  engine::Node* objQuestionTables = nullptr;
  engine::Node* objAnswerTables = nullptr;
  std::string objPlusPrefab = "MiniGames/Parts/MergePlus";
  std::string objTablePrefab = "MiniGames/Parts/MergeTable";  // child 0 the grid, its child 0 a hidden cell
  std::string cellPrefab = "MiniGames/Parts/MergeCell";
  std::vector<engine::Color> colorPallet;
  std::optional<Models::MergeModel> question;
  std::vector<engine::Node*> deletableObjects;
  std::vector<engine::Node*> answerTables;
  engine::Color onColour;

  // Cell size of a `rows` x `cols` grid `width` wide with `spacing` between columns: the
  // grid stays square.
  static engine::Vec2 CalcTableCellSize(float width, float spacing, int rows, int cols);

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer(int clickedButton);
  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Node* AddTable(engine::Node* row, const std::vector<bool>& cells);
};

// An arrow on blue or red: swipe along it on blue, against it on red.
class ArrowController : public MultiQuestions {
 public:
  std::string blueBackground = "MiniGames/Content/Arrow/blue";
  std::string redBackground = "MiniGames/Content/Arrow/red";
  engine::Node* objArrowImageInstance = nullptr;  // carries the swipe detector
  std::optional<Models::ArrowModel> question;
  bool ansIsTrue = false;
  std::vector<engine::Vec2> angelPos;  // where the board slides in from, around its place

  SwipeDetector* Detector() const;

  void OnGameStart() override;
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void dragTrueDir() { ansIsTrue = true; }
  void onSwipeFinger();
  void VerifyAnswer() { onSwipeFinger(); }
  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Vec2 home_;
};

}  // namespace Zekora::Controllers
