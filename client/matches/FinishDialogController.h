#pragma once
// The dialog at the end of a match: who won and how, both players and their points, the
// rewards (credited through the top bar), doubling the coins for a video, the rating question
// after a few matches, and the reward tutorials when it closes. A list of finished matches is
// shown one dialog after another.
#include <functional>
#include <string>
#include <vector>

#include "client/core/models/Generic.h"
#include "client/core/models/Matches.h"
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class MessageController;

class FinishDialogController : public engine::Behaviour {
 public:
  static constexpr const char* kPrefab = "Matches/FinishDialog";
  static constexpr const char* kRatingDialog = "Common/Rating_dialog";
  static constexpr const char* kWinColor = "#8dff12";
  static constexpr const char* kLoseColor = "#ee5e5e";
  static constexpr const char* kDrawColor = "#EDC000";
  // The ad placement of the double-coin video.
  static inline std::string doubleCoinPlacement = "3b8e6d1c-52f4-4a0e-9c77-1d2e3f4a5b6c";
  // Shows a rewarded video; `onReward` runs only when it was watched to the end.
  static inline std::function<void(engine::Node* owner, const std::string& eventName,
                                   Models::Function onReward, engine::Node* loading)>
      showRewardedVideo;

  // Builds the (closed) dialog into `container`.
  static FinishDialogController* Create(engine::Node* container);

  int amountOfCoin = 0;
  int amountOfXP = 0;
  int amountOfScore = 0;
  bool canDoubleCoin = false;
  std::vector<Models::GameModel> games;
  size_t indexOfGames = 0;
  bool mustWait = false;
  Models::Function onCompletelyEnd;
  std::string xpAcc;
  std::string cheerAudio = "Matches/cheer";
  std::string loseAudio = "Matches/lose";
  // The sound played by the last dialog filled; empty after a draw.
  std::string lastSound;

  engine::Node* finishDialog = nullptr;
  engine::Node* btnDouble = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* IQContainer = nullptr;
  engine::Node* CoinContainer = nullptr;
  engine::Node* XPContainer = nullptr;
  engine::Node* xpAccObj = nullptr;

  static bool checkCanShowFinishDialog(const Models::GameModel& game);
  // Opens the dialog for a finished match with a rewards text; false (nothing shown) otherwise.
  bool Show(const Models::GameModel& game, Models::Function onCloseDialog);
  void ShowListOfGames(std::vector<Models::GameModel> list, std::string xpAccText);
  void Close();
  void stopShowingOfGamesList() { indexOfGames = games.size(); }
  bool IsOpen() const;
  void ShowVideoAd(int game_id);
  // The text of a named part of the dialog ("title", "coin", "user_score", ...).
  std::string PartText(const std::string& name) const;
  engine::Node* Part(const std::string& name) const;

  void Bind(engine::Binder& b) override;

 private:
  Models::GameModel game_;
  Models::Function onClose_;
  engine::Node* effect_ = nullptr;
  void Fill();
  void RequestDoubleCoin(int game_id);
  void NextInList();
  engine::Sequence NextAfter(float seconds);
  void ShowIQTutorial();
  MessageController* Dialog() const;
};

}  // namespace Zekora::Controllers
