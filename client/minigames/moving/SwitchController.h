#pragma once
// Switch lanes: a track of rows scrolls down past a ball in one of two lanes; every press on
// the screen sends the ball to the other lane. Stars score, barrier lines cost a penalty, after
// which the ball is safe for a moment. Rows that leave the screen come round again on top.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class SwitchController : public TargetPoint {
 public:
  enum class RowType { Empty, Line, Block, Star };
  struct RowPlan {
    RowType type = RowType::Empty;
    int obstacle = -1;  // index into the obstacle lists, for lines and blocks
    int star = -1;      // index into the stars, for stars
    bool operator==(const RowPlan&) const = default;
  };
  // The rows from 0 to the last obstacle: obstacles where their row number says, stars in the
  // rows left free, empty rows between.
  static std::vector<RowPlan> PlanRows(const Models::SwitchModel& model);
  // Where a row that left the screen goes: on top of every row of a track of `rows`.
  static float RecycledY(float rowHeight, int numberofTriger, int rows);
  // Stars alternate between the lanes, the first on the right.
  static bool StarIsRight(int star) { return star % 2 == 0; }

  engine::Node* lineList = nullptr;  // the track; rows are its children
  engine::Node* lineRight = nullptr;
  engine::Node* lineLeft = nullptr;
  engine::Node* ball = nullptr;  // animator with "wink" and "default"; child 0 the visible ball
  std::string line = "MiniGames/Parts/SwitchLine";
  std::string emptySpace = "MiniGames/Parts/SwitchEmpty";
  std::string star = "MiniGames/Parts/SwitchStar";
  std::string block = "MiniGames/Parts/SwitchBlock";
  float laneTime = 0.75f;  // the ball's move to the other lane
  float safeTime = 2.f;    // after a hit, nothing hurts for this long
  float starRegrowDelay = 3.f;
  int numberofTriger = 0;
  bool canMove = false;
  bool safeMode = false;
  bool ballIsRight = true;
  std::optional<Models::SwitchModel> question;
  std::vector<engine::Node*> deletableObjects;

  void OnGameStart() override {}
  void FinishMiniGame() override;
  void RenderMiniGame() override;
  void Update(float dt) override;
  void ONClickScreen();
  void OnLineTrigger();
  void OnStarTrigger(engine::Node* starNode);
  // A row reached the area below the screen.
  void OnRowLeaving(engine::Node* row);

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Sequence SafeFor(float seconds);
  int fingerListener_ = -1;
};

// The ball's contact reports: lines and stars it touches go to the game.
class SwitchGameBallTriger : public engine::Behaviour {
 public:
  SwitchController* switchController = nullptr;
  void Start() override;
};

}  // namespace Zekora::Controllers
