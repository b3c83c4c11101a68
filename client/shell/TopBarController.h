#pragma once
// The top bar: the player's coins, IQ score, level and experience bar. It is the one place
// through which earnings and payments reach the local player record (ChangeUserCSX), with
// the collect animation in which coin, XP or score particles fly into the bar; it also runs
// the level-up check and announces newly unlocked mini-games.
#include <map>
#include <string>
#include <vector>

#include "client/core/models/Generic.h"
#include "client/core/models/Users.h"
#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/particles/particle_emitter.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Text;
class Image;
class Button;
}  // namespace engine

namespace Zekora::Models {
struct MiniGameTypeModel;
}

namespace Zekora::Controllers {

using Models::Function;
class AudioController;
class MessageController;
class CoinCollider;

// A burst of particles that fly into the bar's collect target. Its tag ("coin", "xp",
// "score") says which collect sound each arrival plays; when its budget is used up it hides.
class CollectEffect : public engine::Behaviour {
 public:
  std::string sprite = "UI/icon_coin";
  float particleSize = 64;
  CoinCollider* target = nullptr;  // "target" reference
  std::string targetName;          // else the collider on the bar's part of this name

  // Shows the effect and emits `count` particles towards the target.
  void Play(int count);
  int budget() const { return budget_; }
  int emitted() const { return emitted_; }
  const engine::ParticleEmitter& emitter() const { return emitter_; }
  // One particle reached the target.
  void Arrived();
  // One particle of the budget is used up; at 0 the effect hides.
  void LowerBudget();

  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Update(float dt) override;
  void Draw(engine::DrawContext& ctx) const override;

 private:
  engine::ParticleEmitter emitter_;
  int budget_ = 0;
  int emitted_ = 0;
};

// The bar's collect target: counts arriving particles and plays the matching sound.
class CoinCollider : public engine::Behaviour {
 public:
  AudioController* audioController = nullptr;
  std::string coinCollectAudio = "Sounds/coin";
  std::string xpCollectAudio = "Sounds/xp";
  std::string scoreCollectAudio = "Sounds/score";

  void OnParticleArrived(CollectEffect& effect);
  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
};

class TopBarController : public engine::Behaviour {
 public:
  static constexpr const char* kLevelUpBack = "Common/LevelUpBack";
  static constexpr const char* kNewGameUnLocked = "Common/NewGameUnLocked";
  static constexpr const char* kAddLevelPath = "/user_management/add_level/";

  engine::Node* container = nullptr;
  engine::Text* coinText = nullptr;
  engine::Text* scoreText = nullptr;
  engine::Text* level = nullptr;
  engine::Text* nextLevel = nullptr;
  engine::Image* barLevel = nullptr;
  std::string coinStartAudio = "Sounds/collect_start";
  std::string levelUpAudio = "Sounds/level_up";
  std::string newGameAudio = "Sounds/new_game";
  CollectEffect* coinCollectEffect = nullptr;
  CollectEffect* xpCollectEffect = nullptr;
  CollectEffect* scoreCollectEffect = nullptr;
  AudioController* audioController = nullptr;
  engine::Node* objLoading = nullptr;
  float interruptTime = 1.5f;
  std::string gameCardPrfb = "Common/GameCard";
  engine::Button* closeBtn = nullptr;

  // Fills the play settings for an exercise play of one newly unlocked mini-game; the play
  // settings live with the game screen, which installs this. The bar then loads "game".
  static inline std::function<void(const Models::MiniGameTypeModel&)> startExercisePlay;

  void RefreshAll();
  void UpdateCoinText();
  void UpdateXpText();
  void UpdateScoreText();
  void UpdateCoin(int amount);
  void UpdateXP(int xp, int level, int nextXp);

  // Applies and animates a change of coins, XP and score; run it as a sequence on the
  // caller's screen object. The store is saved before any animation.
  engine::Sequence ChangeUserCSX(int amountOfCoin, int amountOfXp, float amountOfScore, std::string itemType,
                                 std::string itemID, MessageController* messageController,
                                 Function onFinished, float startDelay);

  static std::map<std::string, std::string> splitRewards(const std::string& Rewards);

  void CheckForNextLevel();
  void ShowNewGameDialog(const std::vector<int>& newGames);
  void ChangeScene(const std::string& scene);
  void ShowTooltip(engine::Node* item);
  static std::string TooltipText(const std::string& itemName);

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
  void Start() override;

  // The server's level-up answer: with a new level, the level-up dialog and what follows it.
  void OnLevelUp(const Models::LevelUpModel& reply);

 private:
  void PlaySound(const std::string& clip);
  void RefreshLater(int which);
};

}  // namespace Zekora::Controllers
