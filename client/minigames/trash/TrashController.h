#pragma once
// Rubbish sorting: the front piece of a stack goes into the bin of its category, dragged
// there or by a tap on the bin. Whatever the verdict, the piece then flies into its right bin.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class TrashController : public MultiItems {
 public:
  static constexpr float kDropDistance = 300;

  struct TrashCategories {
    std::string categoryName;
    engine::Color categoryColor;
  };
  struct BinSplit {
    std::optional<int> middle;  // the fixed middle bin's category, when it is shown
    std::vector<int> right, left;
  };
  // An odd count puts the first category in the middle; the rest are halved between the
  // right group (first half) and the left group.
  static BinSplit SplitBins(const std::vector<int>& categories);
  struct BinPlace {
    int category = 0;
    engine::Vec2 position;
  };
  // The category of the bin nearest to `piece` (x and y only) closer than `maxDistance`.
  static std::optional<int> NearestBin(engine::Vec2 piece, const std::vector<BinPlace>& bins,
                                       float maxDistance = kDropDistance);

  engine::Node* trashList = nullptr;
  engine::Node* rightRecycleBin = nullptr;
  engine::Node* leftRecycleBin = nullptr;
  engine::Node* middelRecycleBin = nullptr;
  engine::Node* flyLayer = nullptr;
  std::vector<TrashCategories> trashCategories;
  std::optional<Models::TrashModel> question;
  std::map<int, engine::Node*> bins;
  std::string trashPrfb = "MiniGames/Parts/TrashPiece";
  std::string binPrfb = "MiniGames/Parts/TrashBin";
  float stackSpacing = 150;
  std::vector<engine::Node*> deletableObjs;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void OnGoingNextItem() override {}
  void RenderMiniGame() override;
  void AnimationChangeItem() override;
  void VerifyAnswer(int clickedID, engine::Node* recycleBinObj);
  void setIsEnabledTrue() { isEnabled = true; }
  // A finger lifted off a piece: a drag ending near a bin answers with that bin.
  void OnPieceReleased(bool wasTap);
  engine::Node* FrontPiece() const;

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  void ConfigureBin(engine::Node* bin, int category);
  engine::Vec2 SlotPosition(int i) const;
  std::vector<uint64_t> pieces_;  // this question's pieces, front first
};

}  // namespace Zekora::Controllers
