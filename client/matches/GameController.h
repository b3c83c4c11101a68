/*
 * Declares the controller that sits between the engine and the running mini-game. The engine
 * drives it through Bind, Awake, Start, Update and OnDestroy, while a mini-game reports back
 * through the MiniGameRunner overrides such as CountAnswer and FinishMiniGame. Work that spreads
 * over several frames is declared as private methods returning engine::Sequence. What follows a
 * recorded result is split into three After methods, since a competition, a practice and a
 * challenge each need different data.
 */
#pragma once
// The game screen: loads the mini-game, fetches its questions, runs the clock, applies the
// wrong-answer penalties and the two paid helps, shows the result and records it with the
// server under a time token, and offers a restart.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/models/Matches.h"
#include "client/core/models/MiniGames.h"
#include "client/matches/PlaySettings.h"
#include "client/minigames/MiniGameController.h"
#include "client/minigames/MiniGameRunner.h"
#include "engine/core/component.h"
#include "engine/sequence/sequence.h"

namespace engine {
// Forward declarations are enough here because the class holds only pointers to these types. A
// source file that calls their methods must include the full headers itself.
class Node;
class Text;
class Image;
}  // namespace engine

namespace Zekora::Controllers {

class TimerController;
class QuizProgress;
class GameThemeController;
class TutorialController;

class GameController : public engine::Behaviour, public PlaySettings, public MiniGameRunner {
 public:
  // An inline static has one definition shared by all files that include this header, so no source
  // file has to define it.
  static inline GameController* instance = nullptr;
  // Where the home scene opens after a play: "single_player", "competition" or "challenge".
  static inline std::string menuStartPage;
  // Like the other statics, this is not tied to one screen object: its value outlives the screen
  // and is still there when another scene loads.
  static inline int menuCurrentGameID = 0;
  // These letters are stored as Arabic presentation forms in reversed, visual order, with a space
  // at each end. The two labels below use ordinary letters in reading order, so the two styles
  // cannot be swapped without changing what is drawn.
  static constexpr const char* kTrainingTitleSuffix = " ﺵﺯﻮﻣﺁ ";
  static constexpr const char* kReadyLabel = "آماده ام!";
  static constexpr const char* kLearntLabel = "یاد گرفتم!";

  MiniGameController* miniGame = nullptr;
  std::vector<Models::QuestionModel> questions;
  bool isQuestionsLoaded = false;
  bool isTryingAgain = false;
  bool halfTime = false;
  float totalDelayTime = 0;
  float accuracy = 0;
  float pieAnimation = 0;
  bool started = false;
  int numberOfShowingOfTraining = 0;

  // Screen parts.
  engine::Node* objMinigameTraining = nullptr;
  // The screen parts begin as null, so code that may run before they are set has to check them.
  engine::Node* quesionContainer = nullptr;
  engine::Node* miniGameContainer = nullptr;
  engine::Node* mainContainer = nullptr;
  engine::Node* btnBack = nullptr;
  engine::Node* objHomeButton = nullptr;
  engine::Node* finishCanvas = nullptr;
  engine::Node* objResetButton = nullptr;
  engine::Node* objLoading = nullptr;
  engine::Node* objLoadingText = nullptr;
  engine::Node* objLoading2 = nullptr;
  engine::Node* scoresList = nullptr;
  engine::Node* wrongAnswerMessage = nullptr;
  engine::Node* halfTimeBtn = nullptr;
  engine::Node* timeShield = nullptr;
  engine::Node* btnFreezTime = nullptr;
  engine::Node* freezeTimePos = nullptr;
  engine::Node* challengSpecialQ = nullptr;
  engine::Node* backGround = nullptr;
  engine::Node* moverPos0 = nullptr;
  engine::Node* moverPos1 = nullptr;
  engine::Node* trainingHolder = nullptr;
  engine::Node* trainingLoading = nullptr;
  engine::Node* btnStart = nullptr;
  engine::Text* trainingTitle = nullptr;
  engine::Text* btnStartLabel = nullptr;
  TimerController* timer = nullptr;
  QuizProgress* quizProgress = nullptr;
  GameThemeController* gameThemeController = nullptr;
  TutorialController* tutorialController = nullptr;
  // These four are path strings, not nodes, in spite of the obj prefix on two of them.
  std::string scoreItem = "MiniGames/Parts/ScoreItem";
  std::string objTrueIcon = "MiniGames/Parts/TrueIcon";
  std::string objFalseIcon = "MiniGames/Parts/FalseIcon";
  std::string moverItem = "MiniGames/Parts/MoverItem";

  // Runner operations.
  void GoToGame();
  // The override keyword ties a method to a virtual of a base class, so changing its signature
  // here alone stops the build.
  void OnQuestionLoaded(int totalQuestionNumber) override;
  void OnTrainingSeen();
  void StartMiniGame();
  void GoToHome();
  void onClickHalfTime();
  void OnFreezeTimeClick();
  void TryAgainInCompetition();
  void ResetButtonOnClick();
  // In the body, the parameter accuracy hides the field of the same name; the field is reachable
  // only as this->accuracy.
  void SetTotalTime(float accuracy, float answerTime, int correctSpecialAnswerNumber, int moverItems);
  void VerifyAnswer(bool, const std::vector<engine::Node*>&, const std::vector<engine::Node*>&,
                    engine::Node*) {}

  // The contract with the mini-games.
  void AddDelay() override;
  void CountAnswer(bool right) override;
  // pauseTime may be empty, whereas Marks takes a plain float, so a length has to be settled
  // before that sequence is started.
  void ShowTrueAndFalseAnswer(std::vector<engine::Node*> falseObjs, std::vector<engine::Node*> trueObjs,
                              std::optional<float> pauseTime, std::function<void()> onFinish) override;
  void TurnOffTimer() override;
  void FinishMiniGame(const std::string& category, std::vector<engine::Node*> deletableObjects,
                      int correctSpecialAnswerNumber, int moverItems) override;
  void ShowFreezeTimeTutorial(int currentQuestionNumber, int totalQuestionNumber) override;
  void PlaySound(const std::string& clip, float volume) override;
  void SetGameTheme(const Models::GameThemeModel& theme) override;
  void ShowSpecialBackground(const std::string& pictureAddress) override;
  // The result is optional, so a caller must test it before reading the spawn.
  std::optional<MoverSpawn> MoverItemSpawn() override;

  // The text of a field of the result panel ("accuracy", "mean_time", ...).
  std::string ResultText(const std::string& name) const;
  // What the question request asks for, given the play settings.
  std::string QuestionsUri() const;

  void Bind(engine::Binder& b) override;
  void Awake() override;
  void Start() override;
  void Update(float dt) override;
  void OnDestroy() override;

 private:
  void RequestQuestions(bool tryAgainFlag);
  // `firstForm`: the set's own questions; otherwise the general form with the try-again flag.
  void RequestQuestionsAs(bool firstForm, bool tryAgainFlag);
  void UpdateTraining();
  void Record(float value, float answerTime, int special, int movers);
  // Takes the answer time, special count and mover count along with the outcome, while the
  // challenge version needs the answer time alone.
  void AfterCompetitionRecorded(bool success, bool canTryAgain, float answerTime, int special, int movers);
  void AfterPracticeRecorded(const std::vector<Models::RecordModel>& records, float answerTime);
  void AfterChallengeRecorded(float answerTime);
  void Design(const std::string& id, std::optional<double> value = std::nullopt) const;
  void TakeCoins(int price, const char* itemId);
  void ShowResetAndBack(bool show);
  void SetText(const std::string& name, const std::string& text);
  void PaintTheme();
  engine::Sequence Penalty();
  // Arguments are taken by value because a coroutine can outlive the call that started it, and a
  // reference could dangle after the first wait. The lists hold integers rather than the Node
  // pointers of ShowTrueAndFalseAnswer, so no raw pointer is kept across a wait.
  engine::Sequence Marks(std::vector<uint64_t> falseObjs, std::vector<uint64_t> trueObjs, float pause,
                         std::function<void()> onFinish);
  // Follows the same by-value rule: FinishMiniGame receives category by reference, but the
  // sequence keeps its own copy.
  engine::Sequence Finish(std::string category, std::vector<uint64_t> deletable, int special, int movers);
  // Shows the tutorial `key` on `item`; its close sets `flag`, saves and lets the key go.
  void Tutorial(engine::Node* item, const std::string& key, float delay, float backAlpha, bool* flag,
                bool addKey);
  engine::Sequence FreezeEnd(float seconds);
  engine::Sequence Later(float seconds, std::function<void()> fn);
  // These two private flags are separate from the public halfTime field, so changing one does not
  // change the other.
  bool halfTimeSpent_ = false;
  bool freezeSpent_ = false;
  int pieTween_ = 0;
};

void RegisterGameScreenComponents();

}  // namespace Zekora::Controllers
