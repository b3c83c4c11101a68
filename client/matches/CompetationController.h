#pragma once
// The match screen: the two players, their totals, the four sets with their mini-game icons,
// difficulty bars and per-set values, whose turn it is and the final result. The player whose
// turn it is starts their set here (choosing the mini-game when they start the set) and the
// set is handed to the game screen. It opens as an overlay page of the home screen.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Matches.h"
#include "client/core/models/Users.h"
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Node;
class Text;
class Image;
}  // namespace engine

namespace Zekora::Controllers {

class FinishDialogController;

class CompetationController : public engine::Behaviour {
 public:
  static constexpr int countOfSets = 4;
  static constexpr const char* kPrefab = "Matches/CompetitionPage";
  static constexpr const char* kRowPrefab = "Matches/MiniGameRow";
  static constexpr const char* kItemPrefab = "Matches/MiniGameItem";
  static constexpr const char* kCardPrefab = "Common/GameCard";
  // The match the page shows; the games list and the home screen set it before opening.
  static inline int currentGameID = 0;
  // The page on screen, if any.
  static inline CompetationController* current = nullptr;

  enum class Variant { Play, Play2 };

  // Who is who, from the signed-in user's side.
  static bool IsFirstPlayer(const Models::GameModel& game, const Models::UserModel& user);
  static bool IsUserTurn(const Models::GameModel& game, const Models::UserModel& user);
  // Sets 1 and 3 are started by the first player, 2 and 4 by the second.
  static bool FirstPlayerStarts(int setNumber) { return setNumber % 2 == 1; }
  static bool IsUserStarter(const Models::GameModel& game, const Models::UserModel& user);
  static std::string GetUsername(const Models::GameModel& game, const Models::UserModel& user,
                                 bool userUsername);
  static std::string GetTotalScore(const Models::GameModel& game, const Models::UserModel& user,
                                   bool isUserTotalScore);
  static Models::CurrentSetModel GetCurrentSetInfo(const Models::GameModel& game);
  // "user", "rival", "draws" or "unknown" for set `setNumber` (1 to 4).
  static std::string GetSetWinner(const Models::UserModel& user, const Models::GameModel& game,
                                  int setNumber);
  // The user's and the rival's cell texts of set `setNumber`.
  static std::pair<std::string, std::string> GetSetScore(const Models::GameModel& game,
                                                         const Models::UserModel& user, int setNumber,
                                                         int currentSetNumber, bool isUserTurn);
  // Whether the rival's value of this set is kept from the user (played, not yet shown).
  static bool RivalValueHidden(const Models::SetModel& set, bool userIsFirst);
  static std::string ValueText(float value, int scoringMethod);

  // Opens the page for match `gameId` over `parent` and fetches the match.
  static CompetationController* Open(engine::Node* parent, int gameId);

  // State.
  std::optional<Models::GameModel> game;
  bool isUserTurn = false;
  bool isUserStarter = false;
  int lastSetIndex = -1;
  int _scoringMethod = 0;
  int currentSuggestionStep = 0;
  bool canRefresh = true;
  Variant playVariant = Variant::Play;
  // The set just finished (-1 none) and its winner, and the set just started, of the last drawing.
  int newlyFinishedSet = -1;
  int newlyStartedSet = -1;
  std::string newlyFinishedWinner;
  // The finish dialog, built the first time a finished match brings rewards.
  FinishDialogController* finishDialog = nullptr;

  // Screen parts.
  engine::Text* txtUserName = nullptr;
  engine::Text* txtRivalName = nullptr;
  engine::Text* txtUserTotal = nullptr;
  engine::Text* txtRivalTotal = nullptr;
  engine::Text* txtStatus = nullptr;
  engine::Text* txtCurrentSetName = nullptr;
  engine::Text* txtRivalTimePrice = nullptr;
  engine::Image* imgCurrentSetLogo = nullptr;
  engine::Image* imgUserFlag = nullptr;
  engine::Image* imgRivalFlag = nullptr;
  engine::Node* btnPlay = nullptr;
  engine::Node* btnBack = nullptr;
  engine::Node* btnGameRules = nullptr;
  engine::Node* objGameRules = nullptr;
  engine::Node* objMiniGameSelection = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* rivalAvatar = nullptr;
  std::array<engine::Text*, countOfSets> userScoresCanvas{};
  std::array<engine::Text*, countOfSets> rivalScoresCanvas{};
  std::array<engine::Node*, countOfSets> userWinningIconsCanvas{};
  std::array<engine::Node*, countOfSets> rivalWinningIconsCanvas{};
  std::array<engine::Node*, countOfSets> setsBackCanvas{};
  std::array<engine::Node*, countOfSets> setsDificulity{};
  std::array<engine::Image*, countOfSets> setIcons{};
  std::array<engine::Node*, countOfSets> seeTimeButtons{};
  std::array<engine::Node*, countOfSets> userEmojisCanvas{};
  std::array<engine::Node*, countOfSets> rivalEmojisCanvas{};
  engine::Node* emojiPiker = nullptr;
  int emojiSetNumber = 0;
  static constexpr const char* kEmojiSprites = "Emojis/Sprites/";
  static constexpr const char* kEmojiPrefabs = "Emojis/Prefabs/";
  std::string sprVictoryFlag = "Matches/flag_victory";
  std::string sprLosingFlag = "Matches/flag_losing";
  std::string sprDrawsFlag = "Matches/flag_draws";

  void OpenCompetitionPage();
  void Refresh();
  void Play();
  void Play2();
  void GoToMenu();
  void OpenGameRules(bool openOrClose);
  void RenderDetails();
  void setDificulityLines(const std::string& difficultyLevel, int index);
  void ShowMiniGameSelection(const Models::ChooseMinigameModel& chooseModel);
  void ShowMiniGameSelection2(const Models::ChooseMiniGameModel2& chooseModel);
  void startMiniGame(int minigameID, bool isFreeGame, const Models::ChooseMinigameModel& chooseModel);
  void StartMiniGame2(int minigameID);
  void goToGame(const Models::SetModel& set);
  // Shows the set just finished (its winner's star and total going up) and the set just
  // started, then offers the finish dialog. -1: no such set.
  engine::Sequence ShowNewScoreAnimation(int nowFinishedSetIndex, int nowStartedSetIndex,
                                         std::string winnerOfSet, int userTotalScore, int rivalTotalScore);
  engine::Sequence AnimateStar(bool isUser, int nowFinishedSetIndex);
  void SeeRivalTime();
  // "coin" or "video": new suggestions for the user's set.
  void ChangeMiniGameSuggestions(const std::string& changeMethod);
  void ShowVideoForChangingSuggestions();
  static inline std::string changeSuggestionsPlacement = "5d2c9b7a-1e3f-4a6b-8c0d-9e8f7a6b5c4d";
  // Opens the emoji picker for set index `setNumber` (0 to 3) when someone has played it.
  void OnSetClick(int setNumber);
  void OnEmojiClick(const std::string& emojiId);
  // The reactions of all four sets; each player's latest one moves.
  void DrawReactions();
  std::string audGetStar = "Sounds/star";
  std::string audIncreaseScore = "Sounds/score";

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  bool CheckTurnBeforePlay();
  void ShowLoading(bool show);
  void ResetSetMarks();
  void MarkWinner(int index, const std::string& winner);
  void ShowFinish();
  void ShowTutorials();
  void NoteRivalFound();
  void OfferFinishDialog();
  void FillCards(engine::Node* group, const std::vector<Models::MiniGameTypeModel>& games, bool paid,
                 const Models::ChooseMinigameModel& chooseModel);
};

// Registers the behaviours of the match screens.
void RegisterMatchComponents();

}  // namespace Zekora::Controllers
