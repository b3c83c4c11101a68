#pragma once
// Minimal skeletons of the three flows, bound to no catalogue entry: a starting point for a
// new mini-game.
#include <optional>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace Zekora::Controllers {

class MultiItemsSample : public MultiItems {
 public:
  std::optional<Models::ComparisonModel> question;
  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void AnimationChangeItem() override {}
  void OnGoingNextItem() override {}
  void RenderMiniGame() override;
  void VerifyAnswer();
};

class SampleController : public MultiQuestions {
 public:
  std::optional<Models::ComparisonModel> question;
  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderQuestion() override;
  void VerifyAnswer();
};

class TargetPointSample : public TargetPoint {
 public:
  std::optional<Models::ComparisonModel> question;
  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void RenderMiniGame() override;
  void ScorePoint();
  void MakeMistake();
};

}  // namespace Zekora::Controllers
