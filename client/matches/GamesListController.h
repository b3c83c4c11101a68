#pragma once
// The games list: the player's running matches and recent finished ones, new matches against
// a random rival or a bot (the server pairs them) or an invited friend, the answer to an
// invitation, the limit of running matches with its three ways out, and the two timed perks.
// It is a page of the home screen.
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Matches.h"
#include "engine/core/component.h"
#include "engine/ui/recycling_list.h"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Zekora::Controllers {

class FinishDialogController;
class CompetationController;

class GamesListController : public engine::Behaviour, public engine::RecyclingListDelegate {
 public:
  static constexpr const char* kPrefab = "Matches/GamesList";
  static inline GamesListController* current = nullptr;
  // The ad placement of the extra-match video.
  static inline std::string extraGamePlacement = "8a4f0e2d-7c1b-4d35-a6e9-0f1e2d3c4b5a";

  int numberOfNewFriendlyGames = 0;
  int rivalUserId = -1;
  std::string accXP = "1";
  std::vector<Models::GameModel> runningGames;
  FinishDialogController* finishDialog = nullptr;
  // The match screen opened from here, if it is still open.
  CompetationController* openedMatch = nullptr;

  engine::Node* btnCreateNewGame = nullptr;
  engine::Node* btnCreateFriendlyGame = nullptr;
  engine::Node* pnlUnlimiteTime = nullptr;
  engine::Node* accXPicon = nullptr;
  engine::Node* GameListContaner = nullptr;
  engine::RecyclingList* gameListScroller = nullptr;
  engine::Node* hGHeader = nullptr;
  engine::Node* hGContainer = nullptr;
  engine::Node* dialog_for_create_new_game_limit = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* loadingSpinner = nullptr;
  engine::Node* backButton = nullptr;

  // Builds the page under `parent` and loads the player's matches.
  static GamesListController* Open(engine::Node* parent);

  void GetUserGames();
  void InitializGameList();
  void RenderGameList(const std::vector<std::vector<Models::GameModel>>& games, bool isLocalData,
                      bool renderHistoryGames);
  void OnNewGameButtonClick() { CreateNewGame(false, false, -1); }
  void CreateNewGame(bool extraGame, bool extraWithVideo, int rivalUserId_);
  void CreateExtraGame();
  void ShowVideoForExtraGame();
  void ActivateUnlimitedMode();
  void CancelFriendlyGame(int gameId);
  void CheckForFriendlyGame(const Models::GameModel& game);
  void ShowCompetionPage(int gameID);
  void updateRemainingTimeForUnlimiteGame();
  void updateRemainingTimeForacc();
  // "h:m:s" of the time left until `end` (UTC), hours within the day; empty when it has passed.
  static std::string RemainingWithinDay(const std::string& end, long long nowUtcSeconds);
  // The limit dialog's text for a limit of `maxActiveGames`.
  static std::string LimitText(int maxActiveGames);

  int GetNumberOfCells(engine::RecyclingList& list) override;
  float GetCellViewSize(engine::RecyclingList& list, int dataIndex) override;
  engine::Node* GetCellView(engine::RecyclingList& list, int dataIndex, int cellIndex) override;

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowLimitDialog();
  void CloseLimitDialog();
  FinishDialogController* Finish();
};

void RegisterGamesListComponents();

}  // namespace Zekora::Controllers
