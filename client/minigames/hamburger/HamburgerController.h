#pragma once
// Hamburger memory: a finished burger is shown to remember; after the ready button the player
// rebuilds it from the bottom up, picking each layer from a row of plates. The right layer
// drops onto the burger after every pick, and the top bun closes it when the play ends.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class HamburgerController : public MultiItems {
 public:
  static constexpr const char* kPictures = "MiniGames/Content/Hamburger/";
  // Sauce bottles stand taller than the other ingredients on their plates.
  static bool IsTallPlate(const std::string& name) { return name == "s1" || name == "s2" || name == "s3"; }
  // Where layer `layer` of a burger comes to rest on the rebuilt burger.
  static float LayerHeight(int layer) { return static_cast<float>(layer) * 20 + 1; }
  static std::string TopBun(const std::string& bread) { return bread + "T"; }

  engine::Node* hamburgerFirst = nullptr;
  engine::Node* selectedHamburgerItems = nullptr;
  engine::Node* hamburgerItems = nullptr;
  engine::Node* btnReady = nullptr;
  std::string hamburgerItem = "MiniGames/Parts/HamburgerLayer";
  std::string boshqab = "MiniGames/Parts/HamburgerPlate";
  int qIndex = 0;
  std::vector<engine::Node*> deletableObjs;
  std::optional<Models::HamburgerModel> question;

  void OnGameStart() override {}
  void RenderMiniGame() override;
  // Offers the plates of the layer being built; the ready button starts a burger with it.
  void OnGoingNextItem() override;
  void ReadyButtonOnClick();
  void AnimationChangeItem() override;
  void FinishMiniGame() override;
  void VerifyAnswer(const std::string& item, engine::Node* clickobj);
  void AddItemToHamburger(const std::string& item, bool lastBread);
  // The ingredient the layer being built must be.
  std::string ExpectedLayer() const;
  bool WaitingForReady() const { return waitingForReady_; }

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  void OfferPlates();
  engine::Sequence CloseBurger();
  bool waitingForReady_ = false;
};

}  // namespace Zekora::Controllers
