#pragma once
// The rows of the games list: a running match (in the recycling list) and a finished one
// (in the history). They only read the match and the signed-in player; taps go to their owner.
#include <functional>
#include <string>

#include "client/core/models/Matches.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Node;
class Text;
class Image;
}  // namespace engine

namespace Zekora::Controllers {

class GamesListController;

class GameListCellView : public engine::Behaviour {
 public:
  static constexpr const char* kPrefab = "Matches/GameListRow";
  int GameID = 0;
  std::function<void(int)> onGameItemClick;
  engine::Node* gameItem = nullptr;
  engine::Text* rNameText = nullptr;
  engine::Text* pNameText = nullptr;
  engine::Node* rScoreStars = nullptr;
  engine::Node* pScoreStars = nullptr;
  engine::Text* statusText = nullptr;
  engine::Node* statusBack = nullptr;
  engine::Node* cancelFirndlyGameBtn = nullptr;
  engine::Node* friendlyIcon = nullptr;
  engine::Text* remindingTimeText = nullptr;

  // The remaining-time text of a match's "hh:mm" ("" without a rival).
  static std::string RemainingText(const Models::GameModel& game);
  void SetData(const Models::GameModel& data, GamesListController* gamesListController);
  void OnGameItemClick();
  void Bind(engine::Binder& b) override;
  void Awake() override;
};

class HistoryGamePrfb : public engine::Behaviour {
 public:
  static constexpr const char* kPrefab = "Matches/HistoryRow";
  engine::Color winColor = engine::Color::FromBytes(60, 203, 107);
  engine::Color drawColor = engine::Color::FromBytes(237, 192, 0);
  engine::Color losColor = engine::Color::FromBytes(255, 90, 95);
  engine::Text* rNameText = nullptr;
  engine::Node* rTotalScoreStars = nullptr;
  engine::Node* pTotalScoreStars = nullptr;
  engine::Text* statusText = nullptr;
  engine::Text* status = nullptr;
  engine::Image* shadowColor = nullptr;
  int GameID = 0;
  GamesListController* gamesList = nullptr;

  void SetData(const Models::GameModel& data, GamesListController* gamesListController);
  void OnGameItemClick();
  void Bind(engine::Binder& b) override;
  void Awake() override;
};

}  // namespace Zekora::Controllers
