#pragma once
// Pairs: a grid of pictures, each there twice, is shown face up to remember. After the ready
// button the cards turn over and the player opens two at a time; a matching pair stays open
// and scores, a mismatch costs time and both turn back a second later. On Hard two hidden
// cards visibly swap places before play starts.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class PairsController : public TargetPoint {
 public:
  static constexpr const char* kPictures = "MiniGames/Content/Pairs/";
  static inline const engine::Color kBackColour{0.627451f, 0.14901961f, 0.6901961f, 1};

  engine::Node* objMatrixPanelInstance = nullptr;
  engine::Node* objReadyButtonInstance = nullptr;
  std::string objCard = "MiniGames/Parts/PairsCard";
  std::string questionMark = "MiniGames/Content/Pairs/back";
  std::vector<std::string> spriteIDs;
  std::vector<std::string> sprites;
  int lastClickedID = 0;
  int currentClickedID = 0;
  bool isFirstClick = true;
  bool canClick = true;
  std::vector<int> blockedIDs;
  float cardRotateTime = 0.5f;
  float gridWidth = 960, gridHeight = 1060, cardSpacing = 22;
  std::optional<Models::PairsDetails> question;
  std::vector<engine::Node*> deletableObjects;

  void OnGameStart() override { points_ = 0; }
  void FinishMiniGame() override {}
  void RenderMiniGame() override;
  void ReadyButtonOnClick();
  void ButtonOnClick(int i);
  void ResetImages();
  void RotateCard(int buttonIndex, const std::string& image, float delay, bool isBack);
  // The card that holds picture `spriteIDs[i]`, wherever it stands now.
  engine::Node* Card(int i) const;
  bool IsFaceUp(int i) const;

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Sequence SwapHidden(int a, int b);
  engine::Sequence TurnBackLater();
  std::vector<uint64_t> cards_;
  std::vector<bool> faceUp_;
  int points_ = 0;  // pairs found in this play; the grid changes every `meta` of them
};

}  // namespace Zekora::Controllers
