/*
 * Runs one play of a mini-game from the training panel to the recorded result. Awake builds the
 * play through GoToGame, which creates the mini-game and asks for its questions; StartMiniGame
 * then starts the clock and hands the questions over. While it runs, answers are counted, marked
 * and penalised here, and the helps are sold. FinishMiniGame shows the result and Record sends it
 * to an address chosen by questionMode. A replay sets isTryingAgain and passes through GoToGame
 * again. The flags `started` and isQuestionsLoaded keep these stages in order.
 */
#include "client/matches/GameController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "client/core/WebServiceController.h"
#include "client/core/helpers/AnalyticsHelper.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/matches/PlayRules.h"
#include "client/matches/QuizProgress.h"
#include "client/matches/TimerController.h"
#include "client/minigames/MiniGameComponents.h"
#include "client/minigames/MiniGameHintController.h"
#include "client/platform/image/PictureTarget.h"
#include "client/shell/AudioController.h"
#include "client/shell/GameAnalytics.h"
#include "client/shell/MessageController.h"
#include "client/shell/ShellUi.h"
#include "client/shell/TopBarController.h"
#include "client/shell/TutorialController.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {
Models::GameData& Data() {
  return DataManager::Current();
}
void Save() {
  Data().Save();  // a failing disk is logged once by the store, not at every save
}
// A missing node or a node without an animator is skipped, so callers can pass optional parts
// directly.
void PlayState(engine::Node* n, const char* state) {
  if (n == nullptr) return;
  if (auto* a = n->GetComponent<engine::Animator>()) a->Play(state);
}
void Show(engine::Node* n, bool on) {
  if (n != nullptr) n->SetActive(on);
}
// An empty resolved path and a path with no file behind it both count as "no template", which lets
// Awake skip the training animation without trying to instantiate it.
bool HasTemplate(const std::string& path) {
  return !engine::AssetFile(path, ".json").empty() &&
         std::filesystem::exists(engine::AssetFile(path, ".json"));
}
// The question query spells its flag as a word with a capital letter; std::to_string on a bool
// would give 1 or 0 instead.
const char* TrueFalse(bool b) {
  return b ? "True" : "False";
}
}  // namespace

// Parts the template does not have are left unbound, so the code below tests them for null. The
// container and the helper components have a second source: this node itself.
void GameController::Bind(engine::Binder& b) {
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("objMinigameTraining", objMinigameTraining);
  opt("quesionContainer", quesionContainer);
  opt("miniGameContainer", miniGameContainer);
  opt("mainContainer", mainContainer);
  opt("btnBack", btnBack);
  opt("objHomeButton", objHomeButton);
  opt("finishCanvas", finishCanvas);
  opt("objResetButton", objResetButton);
  opt("objLoading", objLoading);
  opt("objLoadingText", objLoadingText);
  opt("objLoading2", objLoading2);
  opt("scoresList", scoresList);
  opt("wrongAnswerMessage", wrongAnswerMessage);
  opt("halfTimeBtn", halfTimeBtn);
  opt("timeShield", timeShield);
  opt("btnFreezTime", btnFreezTime);
  opt("freezeTimePos", freezeTimePos);
  opt("challengSpecialQ", challengSpecialQ);
  opt("backGround", backGround);
  opt("moverPos0", moverPos0);
  opt("moverPos1", moverPos1);
  opt("trainingHolder", trainingHolder);
  opt("trainingLoading", trainingLoading);
  opt("btnStart", btnStart);
  opt("trainingTitle", trainingTitle);
  opt("btnStartLabel", btnStartLabel);
  opt("timerController", timer);
  opt("quizProgress", quizProgress);
  opt("gameThemeController", gameThemeController);
  if (mainContainer == nullptr) mainContainer = node();
  if (timer == nullptr) timer = node()->GetComponent<TimerController>();
  if (quizProgress == nullptr) quizProgress = node()->GetComponent<QuizProgress>();
  if (gameThemeController == nullptr) gameThemeController = node()->GetComponent<GameThemeController>();
  // Without a tutorial node the controller is not set here, and Tutorial() returns early when it
  // is null.
  if (auto* t = node()->FindDescendant("tutorial"))
    tutorialController = t->GetComponent<TutorialController>();
}

namespace {
// The list of active tutorials is shared through the TutorialController class, so a key put there
// by one screen is seen by the next until it is released.
bool Active(const std::string& key) {
  auto& a = TutorialController::activeTutorials;
  return std::find(a.begin(), a.end(), key) != a.end();
}
// Removes every copy of the key, so a key pushed twice does not stay active after one release.
void Release(const std::string& key) {
  auto& a = TutorialController::activeTutorials;
  a.erase(std::remove(a.begin(), a.end(), key), a.end());
}
}  // namespace

// Shows a forced-click tutorial on `item` and records in `flag` that it was completed. `flag` is
// written when the tutorial ends, so it must point to storage that lives that long; the callers
// pass fields of the saved player information. With `addKey` the key is listed before the delay
// begins, so an Active() check made during the delay already finds it.
void GameController::Tutorial(engine::Node* item, const std::string& key, float delay, float backAlpha,
                              bool* flag, bool addKey) {
  if (tutorialController == nullptr || item == nullptr) return;
  if (addKey) TutorialController::activeTutorials.push_back(key);
  tutorialController->ShowTutorial(
      mainContainer, item, TutorialController::Type::ForceClick, key, nullptr, true, delay,
      [flag, key, addKey] {
        *flag = true;
        Save();
        if (addKey) Release(key);
      },
      backAlpha);
}

// The callback is taken by value because the sequence resumes after the caller has returned. An
// empty callback just makes this a wait.
engine::Sequence GameController::Later(float seconds, std::function<void()> fn) {
  co_await engine::Wait(seconds);
  if (fn) fn();
}

void GameController::Awake() {
  instance = this;
  // Comes before the rest of Awake because it creates the mini-game and sends the question
  // request; the code below then adjusts the bar and the buttons for this first play.
  GoToGame();
  // The menu's music stops here; the play has its own.
  auto& kept = world()->persistentRoot();
  for (size_t i = 0; i < kept.childCount(); ++i)
    if (kept.Child(i)->tag() == "background_music") kept.Child(i)->Destroy();
  if (Data().localData.isMusicOn) engine::GetAudioDevice().PlayMusic("Sounds/music_game", true);
  // Only count-down plays show the remaining-time bar.
  if (timer != nullptr && timer->bar != nullptr)
    timer->bar->node()->SetActive(scoringMethod == ScoringMethod::QuestionCount);
  Show(halfTimeBtn, CanUseHelpWrongTime);
  auto& info = Data().information;
  // The two help tutorials come in order: this one waits until the freeze-time tutorial has been
  // completed (info.freezeTime) and is skipped once its own flag is saved.
  if (CanUseHelpWrongTime && !info.decreaseWrongTime && info.freezeTime && !Active("decrease_wrong_time"))
    Tutorial(halfTimeBtn, "decrease_wrong_time", 0, 0.7f, &info.decreaseWrongTime, true);
  Show(objMinigameTraining, true);
  // The name is ordinary text and is shaped; the word after it is stored shaped and is drawn
  // as stored beside it.
  if (trainingTitle != nullptr) trainingTitle->SetText(miniGameTypeModel.persianName);
  if (auto* suffix = node()->FindDescendant("trainingTitleSuffix"))
    if (auto* t = suffix->GetComponent<engine::Text>()) t->SetText(kTrainingTitleSuffix);
  const std::string training = "MiniGames/TrainingPrefabs/" + miniGameTypeModel.name + "Help";
  engine::Node* anim = HasTemplate(training) && trainingHolder != nullptr
                           ? world()->Instantiate(training, trainingHolder)
                           : nullptr;
  if (anim == nullptr) {
    numberOfShowingOfTraining = 3;
  } else if (auto* a = anim->GetComponent<engine::Animator>()) {
    // Each finished animation state leads back to UpdateTraining, which repeats the start button's
    // attention effect while the mini-game is new to the player.
    a->onStateFinished.Add([this](const std::string&) { OnTrainingSeen(); });
  }
  UpdateTraining();
  // SetListener is used so that each button gets its action here in code; missing buttons and
  // nodes without a Button are passed over.
  auto bindButton = [](engine::Node* n, std::function<void()> fn) {
    if (n == nullptr) return;
    if (auto* b = n->GetComponent<engine::Button>()) b->SetListener(std::move(fn));
  };
  bindButton(objHomeButton, [this] { GoToHome(); });
  bindButton(btnBack, [this] { GoToHome(); });
  bindButton(btnStart, [this] { StartMiniGame(); });
  bindButton(halfTimeBtn, [this] { onClickHalfTime(); });
  bindButton(btnFreezTime, [this] { OnFreezeTimeClick(); });
  if (halfTimeBtn != nullptr)
    if (auto* price = halfTimeBtn->FindDescendant("price"))
      if (auto* t = price->GetComponent<engine::Text>())
        t->SetText(std::to_string(Data().config.CostHelpDecreaseWrongTime));
  if (btnFreezTime != nullptr)
    if (auto* price = btnFreezTime->FindDescendant("price"))
      if (auto* t = price->GetComponent<engine::Text>())
        t->SetText(std::to_string(Data().config.CostHelpFreezeTime) +
                   "<sprite=0>");  // the coin stays beside it
  if (timer != nullptr) {
    // When time runs out, the play ends with no objects to delete and no special answers. The
    // category "finish_time" travels on to the mean-time text of the result.
    timer->onTimeUp = [this] {
      if (timer->bar != nullptr) timer->bar->node()->SetActive(false);
      FinishMiniGame("finish_time", {}, 0, 0);
    };
    timer->onAnimation = [this](const char* state) { PlayState(timer->node(), state); };
  }
}

void GameController::Start() {}

// The check matters when another controller has already taken over `instance`: the old one must
// not clear the new one's pointer.
void GameController::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameController::Update(float) {
  // The device's back key leads home while the back button is shown.
  if (btnBack != nullptr && btnBack->activeInHierarchy() && world()->input().backPressedThisFrame())
    GoToHome();
}

void GameController::PaintTheme() {
  if (gameThemeController != nullptr && miniGame != nullptr)
    gameThemeController->SetGameTheme(miniGame->theme);
}

// Resets the state of one play and builds a fresh mini-game; used for the first play and for each
// replay. The per-play values are cleared here, but freezeSpent_ and halfTimeSpent_ are not, so a
// help bought once on this screen cannot be bought again in a replay.
void GameController::GoToGame() {
  // The pie animation of the previous result may still be running when a replay is pressed;
  // cancelling it stops it from writing to the result screen during the new play.
  if (pieTween_ != 0 && finishCanvas != nullptr) world()->tweens().Cancel(finishCanvas);
  pieTween_ = 0;
  // Practice can be left at this point at any level, a competition just while the player's level
  // is below 2, and a challenge not at all. The back button is shown again after the result has
  // been recorded.
  bool backShown = questionMode == QuestionMode::Exercise ||
                   (questionMode == QuestionMode::Competition && Data().user.level < 2);
  Show(btnBack, backShown);
  Show(trainingLoading, true);
  Show(btnStart, false);
  IsUseFreezTime = false;
  halfTime = false;
  totalDelayTime = 0;
  // Must be cleared before the request below, since StartMiniGame and UpdateTraining take it as
  // the sign that the new questions have arrived.
  isQuestionsLoaded = false;
  Show(timeShield, false);
  if (scoringMethod == ScoringMethod::QuestionCount && timer != nullptr) {
    if (timer->bar != nullptr) timer->bar->node()->SetActive(true);
    if (timer->timer != nullptr) timer->timer->SetText("0");
  }
  if (quizProgress != nullptr) quizProgress->DestroyQuestionIcons();
  Show(node()->FindChild("progressBackground"), true);
  Show(node()->FindChild("hint"), true);
  if (miniGameContainer != nullptr) {
    // The previous mini-game goes; the holder's first child is its backdrop.
    if (miniGameContainer->childCount() > 1) miniGameContainer->Child(1)->Destroy();
    // Cleared before the new one is created, so if the template is missing the pointer stays null
    // and the later steps skip the mini-game.
    miniGame = nullptr;
    engine::Node* game =
        world()->Instantiate("MiniGames/MainPrefabs/" + miniGameTypeModel.name, miniGameContainer);
    if (game != nullptr) {
      // The controller may sit on the root of the template or deeper inside it.
      miniGame = game->GetComponent<MiniGameController>();
      if (miniGame == nullptr) miniGame = game->GetComponentInChildren<MiniGameController>();
    } else {
      engine::LogError("no mini-game template for \"" + miniGameTypeModel.name + "\"");
    }
  }
  if (miniGame != nullptr) {
    // The links are set now, before StartMiniGame calls the mini-game's own GoToGame, so it has
    // them from its first question on.
    miniGame->gameController = this;
    miniGame->quizProgress = quizProgress;
    if (auto* hint = world()->Find("Canvas/hint"); hint != nullptr)
      miniGame->hintController = hint->GetComponent<MiniGameHintController>();
    if (miniGame->hintController != nullptr) {
      miniGame->hintController->miniGameName = miniGameTypeModel.name;
      miniGame->hintController->ShowHint(0);
    }
    if (timer != nullptr && timer->timer != nullptr) timer->timer->SetColor(miniGame->timerColor3);
    PaintTheme();
  }
  // A first competition play asks for its set with no try-again flag. A competition replay sends
  // True, while practice and challenge send False, replay or not.
  if (questionMode == QuestionMode::Competition && !isTryingAgain)
    RequestQuestions(false);
  else
    RequestQuestions(questionMode == QuestionMode::Competition && isTryingAgain);
}

// Ends with an open "try_again=" so the caller can append the flag. This form describes the wanted
// questions by count, mode and difficulty, where the other form names a set id.
std::string GameController::QuestionsUri() const {
  return "/minigame/get_question/?mini_game=" + miniGameTypeModel.name +
         "&count=" + std::to_string(miniGameTypeModel.questionNumber) +
         "&question_mode=" + ToString(questionMode) + "&difficulty_level=" + ToString(difficultyLevel) +
         "&try_again=";
}

// Chooses between the two request forms from the current mode. The form is handed on as an
// argument so that a retry after a failure keeps it.
void GameController::RequestQuestions(bool tryAgainFlag) {
  RequestQuestionsAs(questionMode == QuestionMode::Competition && !isTryingAgain, tryAgainFlag);
}

void GameController::RequestQuestionsAs(bool firstForm, bool tryAgainFlag) {
  std::string uri = firstForm
                        ? "/minigame/get_question/?question_mode=" + std::string(ToString(questionMode)) +
                              "&set_id=" + std::to_string(setID) + "&mini_game=" + miniGameTypeModel.name
                        : QuestionsUri() + TrueFalse(tryAgainFlag);
  WebServiceController<std::vector<Models::QuestionModel>> request;
  request.Request(
      node(), uri, "GET", true,
      [this](long long, std::vector<Models::QuestionModel> list) {
        questions = std::move(list);
        isQuestionsLoaded = true;
        // A replay starts at once, without the start button. This comes before UpdateTraining so
        // that `started` is already true there and the button stays hidden.
        if (isTryingAgain) StartMiniGame();
        UpdateTraining();
      },
      [this, firstForm](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Retrofit Error:" + error);
        // A retry of the set's own form asks again; the other form asks without try-again.
        MessageController::ShowCheckInternetConnection(
            mainContainer, [this, firstForm] { RequestQuestionsAs(firstForm, false); });
      });
}

// Ends the loading stage in the same way as the request's success handler, but leaves `questions`
// as they are.
void GameController::OnQuestionLoaded(int) {
  isQuestionsLoaded = true;
  if (isTryingAgain) StartMiniGame();
  UpdateTraining();
}

void GameController::OnTrainingSeen() {
  numberOfShowingOfTraining += 1;
  UpdateTraining();
}

// Called both when the questions arrive and when a training animation ends, in either order; until
// the questions are there it does nothing and the loading sign stays. The start label depends on
// whether this mini-game's name is already in the list of played ones.
void GameController::UpdateTraining() {
  if (!isQuestionsLoaded) return;
  Show(trainingLoading, false);
  Show(btnStart, !started);
  const auto& played = Data().localData.playedMiniGames;
  bool seen = std::find(played.begin(), played.end(), miniGameTypeModel.name) != played.end();
  if (btnStartLabel != nullptr) btnStartLabel->SetText(seen ? kReadyLabel : kLearntLabel);
  if (!seen) PlayState(btnStart, "attention");
}

void GameController::StartMiniGame() {
  // A second press during a play and a press before the questions have arrived are both ignored,
  // so the counters and the clock are not reset halfway.
  if (started || !isQuestionsLoaded) return;
  correctAnswerNumber = 0;
  mistakeAnswerNumber = 0;
  trueQC = 0;
  if (timer != nullptr) {
    timer->SetTimerOn(answeringTime);
    // The freeze button appears with the clock, and just when the help is allowed and has not been
    // used on this screen.
    if (btnFreezTime != nullptr) btnFreezTime->SetActive(CanUseHelpFreezeTime && !freezeSpent_);
    if (timer->timer != nullptr) {
      world()->tweens().MoveLocal(timer->timer->node(), {0, -107}, 1).SetEase(engine::Ease::OutBack);
      world()->tweens().Scale(timer->timer->node(), {1, 1}, 1).SetEase(engine::Ease::OutBack);
    }
  }
  // Set before the mini-game gets control, because FinishMiniGame ignores calls made while this is
  // false.
  started = true;
  Show(objMinigameTraining, false);
  Show(quesionContainer, true);
  PlayState(quesionContainer, "show_canvas");
  if (miniGame != nullptr)
    miniGame->GoToGame(setID, questions, miniGameTypeModel, static_cast<int>(difficultyLevel),
                       static_cast<int>(scoringMethod), answeringTime);
}

// ---- penalties and marks ----

void GameController::CountAnswer(bool right) {
  (right ? correctAnswerNumber : mistakeAnswerNumber) += 1;
}

// The penalty runs as a named sequence since it has a pause in it; the clock is charged at the end
// of that sequence, not at this call.
void GameController::AddDelay() {
  world()->StartSequence(node(), Penalty(), "penalty");
}

// Shows the penalty for a wrong answer and then charges it. With a wrongDelay of 4 and a help
// ratio of 0.5, a timed play shows +4, after half a second +2, and the clock is charged 2. A
// count-down play has no pause and shows the figure with a minus sign, because the penalty takes
// time away.
engine::Sequence GameController::Penalty() {
  float delay = miniGameTypeModel.wrongDelay;
  const bool countDown = scoringMethod == ScoringMethod::QuestionCount;
  auto write = [this, countDown](float d) {
    SetText("wrongAnswerMessage",
            std::string("<size=80>ﻪﯿﻧﺎﺛ  </size>") + (countDown ? "-" : "+") + PlayRules::GeneralNumber(d));
  };
  write(delay);
  if (wrongAnswerMessage != nullptr) {
    wrongAnswerMessage->SetActive(true);
    PlayState(wrongAnswerMessage->parent(), "time_shield");
  }
  if (!countDown) co_await engine::Wait(0.5);
  // The help is read after the pause, so the message shows the full penalty first and then the
  // reduced one. Without the help the full delay is charged.
  if (halfTime) {
    delay *= Data().config.HelpHelpDecreaseWrongTimeRatio;
    write(delay);
  }
  if (timer != nullptr) timer->AddDelay(delay);
  totalDelayTime += delay;
}

// Keeps ids instead of node pointers, because the marks outlast this call and a mini-game may
// remove its nodes meanwhile. Null entries are dropped, and a missing pause time means 1 second.
void GameController::ShowTrueAndFalseAnswer(std::vector<engine::Node*> falseObjs,
                                            std::vector<engine::Node*> trueObjs,
                                            std::optional<float> pauseTime, std::function<void()> onFinish) {
  std::vector<uint64_t> f, t;
  for (auto* n : falseObjs)
    if (n != nullptr) f.push_back(n->id());
  for (auto* n : trueObjs)
    if (n != nullptr) t.push_back(n->id());
  world()->StartSequence(node(),
                         Marks(std::move(f), std::move(t), pauseTime.value_or(1.f), std::move(onFinish)),
                         "answer marks");
}

engine::Sequence GameController::Marks(std::vector<uint64_t> falseObjs, std::vector<uint64_t> trueObjs,
                                       float pause, std::function<void()> onFinish) {
  // Looks the ids up again at each use; nodes that no longer exist drop out of the result, so
  // nothing is done to a removed node after the wait.
  auto live = [this](const std::vector<uint64_t>& ids) {
    std::vector<engine::Node*> out;
    for (auto id : ids)
      if (auto* n = world()->FindById(id)) out.push_back(n);
    return out;
  };
  // With no wrong objects nothing is marked, not even the right ones; the pause and the callback
  // still take place, so the mini-game goes on at the same pace.
  if (falseObjs.empty()) {
    co_await engine::Wait(pause);
    if (onFinish) onFinish();
    co_return;
  }
  if (miniGame != nullptr && miniGame->wrongType == WrongType::Icon) {
    // Scales the icon's offset with the design height, taking 1400 as the base. At a height of
    // 2100 and a wrongIconPos of 100 this gives 150, and the icon is placed 150 below its anchor.
    float offset = std::floor(world()->designSize().y / 1400.f * miniGame->wrongIconPos);
    std::vector<uint64_t> marks;
    auto mark = [&](const std::vector<uint64_t>& ids, const std::string& icon) {
      for (auto* n : live(ids))
        if (auto* m = world()->Instantiate(icon, n)) {
          m->rect.anchoredPosition = {0, -offset};
          marks.push_back(m->id());
        }
    };
    mark(falseObjs, objFalseIcon);
    mark(trueObjs, objTrueIcon);
    co_await engine::Wait(pause);
    // Removes just the icons this call created, by their own ids, so other children of the answers
    // stay.
    for (auto* m : live(marks)) m->Destroy();
  } else {
    auto colourOf = [](engine::Node* n) {
      auto* image = n->GetComponent<engine::Image>();
      return image != nullptr ? image->color : engine::Color::White();
    };
    auto paint = [](engine::Node* n, engine::Color c) {
      if (auto* image = n->GetComponent<engine::Image>()) image->color = c;
    };
    auto wrong = live(falseObjs), right = live(trueObjs);
    // One colour is remembered per group, taken from its first node, and given back to the whole
    // group afterwards. This relies on the nodes of a group sharing one colour before they are
    // marked.
    engine::Color wrongWas = wrong.empty() ? engine::Color::White() : colourOf(wrong[0]);
    engine::Color rightWas = right.empty() ? engine::Color::White() : colourOf(right[0]);
    for (auto* n : wrong) paint(n, engine::Color::FromBytes(248, 63, 64));
    for (auto* n : right) paint(n, engine::Color::FromBytes(145, 220, 65));
    co_await engine::Wait(pause);
    for (auto* n : live(falseObjs)) paint(n, wrongWas);
    for (auto* n : live(trueObjs)) paint(n, rightWas);
  }
  // Runs after the marks are gone, so a callback that moves to the next question starts from
  // unmarked answers.
  if (onFinish) onFinish();
}

void GameController::TurnOffTimer() {
  if (timer != nullptr) timer->SetTimerOff();
}

// Offers the freeze tutorial during a play. It is skipped on the last question, before
// info.createSecGame is set, when the help is not allowed or already used, and while the same
// tutorial is active.
void GameController::ShowFreezeTimeTutorial(int currentQuestionNumber, int totalQuestionNumber) {
  auto& info = Data().information;
  if (info.freezeTime || currentQuestionNumber >= totalQuestionNumber || !info.createSecGame ||
      !CanUseHelpFreezeTime || Active("freeze_time") || freezeSpent_)
    return;
  // With the old tutorials the clock waits; the freeze help's end starts it again.
  if (Data().remoteConfigs.tutorialType == "old" && timer != nullptr) timer->PauseTime();
  Tutorial(btnFreezTime, "freeze_time", 0, 0.7f, &info.freezeTime, true);
}

// Effects follow the music setting: with music off they are silent too.
void GameController::PlaySound(const std::string& clip, float volume) {
  if (AudioController::IsMusicOn()) engine::GetAudioDevice().PlayEffect(clip, volume);
}

void GameController::SetGameTheme(const Models::GameThemeModel& theme) {
  if (gameThemeController != nullptr) gameThemeController->SetGameTheme(theme);
}

// The picture goes into the first child of the background; an empty address leaves the present one
// in place.
void GameController::ShowSpecialBackground(const std::string& pictureAddress) {
  if (backGround == nullptr || backGround->Child(0) == nullptr || pictureAddress.empty()) return;
  if (auto* raw = backGround->Child(0)->GetComponent<engine::RawImage>())
    Platform::ShowPicture(Web::WebService::Images(), raw, pictureAddress, 0.5f);
}

// Both positions are needed, so one missing marker gives no spawn at all. They are read as world
// positions at the time of the call.
std::optional<MiniGameRunner::MoverSpawn> GameController::MoverItemSpawn() {
  if (moverPos0 == nullptr || moverPos1 == nullptr) return std::nullopt;
  MoverSpawn s;
  s.templatePath = moverItem;
  s.container = mainContainer;
  s.positions[0] = moverPos0->WorldPosition();
  s.positions[1] = moverPos1->WorldPosition();
  return s;
}

// ---- helps ----

void GameController::TakeCoins(int price, const char* itemId) {
  // The top bar takes the price and reports it; a screen without the bar does the same here.
  if (TopBarController* bar = world()->sceneRoot().GetComponentInChildren<TopBarController>()) {
    world()->StartSequence(bar->node(), bar->ChangeUserCSX(-price, 0, 0, "Help", itemId, nullptr, nullptr, 0),
                           std::string("pay for ") + itemId);
    return;
  }
  Data().user.coin -= price;
  Save();
  GameAnalytics::Resource(Platform::ResourceFlow::Sink, "Coin", price, "Help", itemId);
  Helpers::AnalyticsHelper::SendAnalyticsData(node(), Helpers::AnalyticsEvents::KeyCoinsPaid,
                                              static_cast<float>(price));
}

void GameController::onClickHalfTime() {
  // Bought before the start too: its tutorial shows it on the training panel.
  if (halfTimeSpent_) return;
  int price = Data().config.CostHelpDecreaseWrongTime;
  if (Data().user.coin < price) {
    MessageController::ShowNotEnoughCoin("Help:DecreaseWrongTime:NotEnoughCoin");
    return;
  }
  halfTimeSpent_ = true;
  if (auto* b = halfTimeBtn->GetComponent<engine::Button>()) b->interactable = false;
  // Penalty reads this flag and Record reports it, so both see the purchase from this moment on;
  // penalties already charged are not changed.
  halfTime = true;
  TakeCoins(price, "DecreaseWrongTime");
  Show(timeShield, true);
}

// Buys the pause of the clock. The steps are: stop the clock, move the button to its place, fill
// its ring over the configured seconds, and let FreezeEnd start the clock again. It works just
// during a play, since there is no running clock before that.
void GameController::OnFreezeTimeClick() {
  if (freezeSpent_ || !started) return;
  int price = Data().config.CostHelpFreezeTime;
  if (Data().user.coin < price) {
    MessageController::ShowNotEnoughCoin("Help:FreezeTime:NotEnoughCoin");
    return;
  }
  freezeSpent_ = true;
  if (timer != nullptr) timer->PauseTime();
  IsUseFreezTime = true;
  if (auto* price_ = btnFreezTime->FindDescendant("price")) price_->SetActive(false);
  auto& tw = world()->tweens();
  // The start and end points are captured by value, so the flight is a straight line between two
  // fixed positions, with k running from 0 to 1 in half a second.
  if (freezeTimePos != nullptr)
    tw.Value(btnFreezTime, 0, 1, 0.5f,
             [b = btnFreezTime, from = btnFreezTime->WorldPosition(),
              to = freezeTimePos->WorldPosition()](float k) {
               b->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
             })
        .SetEase(engine::Ease::OutQuart);
  if (auto* b = btnFreezTime->GetComponent<engine::Button>()) b->interactable = false;
  float seconds = Data().config.HelpFreezeTimeSecond;
  if (auto* ring = btnFreezTime->FindDescendant("ring")) {
    if (auto* image = ring->GetComponent<engine::Image>()) image->fillAmount = 0;
    // The ring takes exactly as long as the wait in FreezeEnd, so it is full when the freeze ends.
    tw.Fill(ring, 1, seconds).SetEase(engine::Ease::InOutCubic);
  }
  world()->StartSequence(node(), FreezeEnd(seconds), "freeze time");
  TakeCoins(price, "FreezeTime");
}

// Ends the freeze: after the wait the button fades out while it flies to the clock, and the clock
// resumes at once, without waiting for that half-second flight.
engine::Sequence GameController::FreezeEnd(float seconds) {
  co_await engine::Wait(seconds);
  auto& tw = world()->tweens();
  tw.Fade(btnFreezTime, 0, 0.5f);
  if (timer != nullptr && timer->timer != nullptr)
    tw.Value(btnFreezTime, 0, 1, 0.5f,
             [b = btnFreezTime, from = btnFreezTime->WorldPosition(),
              to = timer->timer->node()->WorldPosition()](float k) {
               b->SetWorldPosition({from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
             })
        .SetEase(engine::Ease::InOutQuart);
  if (timer != nullptr) timer->ResumeTime();
}

// ---- the end of a play ----

void GameController::SetText(const std::string& name, const std::string& text) {
  // The penalty message is not looked up on the result screen like the other names; it has its own
  // reference. An unknown name, or a node without a text, is ignored.
  engine::Node* n = name == "wrongAnswerMessage" ? wrongAnswerMessage
                    : finishCanvas != nullptr    ? finishCanvas->FindDescendant(name)
                                                 : nullptr;
  if (n == nullptr) return;
  if (auto* t = n->GetComponentInChildren<engine::Text>()) t->SetText(text);
}

// Gives an empty string when the result screen, the named part or its text does not exist.
std::string GameController::ResultText(const std::string& name) const {
  engine::Node* n = finishCanvas != nullptr ? finishCanvas->FindDescendant(name) : nullptr;
  auto* t = n != nullptr ? n->GetComponentInChildren<engine::Text>() : nullptr;
  return t != nullptr ? t->text() : std::string();
}

void GameController::FinishMiniGame(const std::string& category, std::vector<engine::Node*> deletableObjects,
                                    int correctSpecialAnswerNumber, int moverItems) {
  // The first caller wins: it clears `started` below, so the second call returns here and one
  // result is recorded.
  if (!started) return;  // the clock and the last answer may both end the play
  // The objects are destroyed much later, at the end of Finish, and some may be gone by then; ids
  // can be looked up again, pointers could not.
  std::vector<uint64_t> ids;
  for (auto* n : deletableObjects)
    if (n != nullptr) ids.push_back(n->id());
  world()->StartSequence(node(), Finish(category, std::move(ids), correctSpecialAnswerNumber, moverItems),
                         "finish");
  started = false;
}

// Fills the result screen after the mini-game's closing pause, starts the recording, and half a
// second later hides the questions and removes the leftover objects. That last step does not wait
// for the server's answer.
engine::Sequence GameController::Finish(std::string category, std::vector<uint64_t> deletable, int special,
                                        int movers) {
  co_await engine::Wait(miniGame != nullptr ? miniGame->finishDelayTime : 0.5f);
  Show(timeShield, false);
  PlayState(quesionContainer, "container_anim");
  if (timer != nullptr && timer->timer != nullptr)
    world()->tweens().Colour(timer->timer->node(), engine::Color::White(), 1);
  Show(btnBack, false);
  Show(finishCanvas, true);
  // The strip and the hint make room for the result and the big final time.
  Show(node()->FindChild("progressBackground"), false);
  Show(node()->FindChild("hint"), false);
  float t = timer != nullptr ? timer->GetTotalTime() : 0;
  SetText("mini_game_name", miniGameTypeModel.persianName);
  int n = correctAnswerNumber + mistakeAnswerNumber;
  accuracy = static_cast<float>(PlayRules::Accuracy(correctAnswerNumber, mistakeAnswerNumber));
  (void)n;
  SetText("correct_number", std::to_string(correctAnswerNumber));
  SetText("incorrect_number", std::to_string(mistakeAnswerNumber));
  // The cast cuts the fraction off for display, so 66.7 is shown as 66%; the analytics events use
  // the uncut value.
  SetText("accuracy", std::to_string(static_cast<int>(accuracy)) + "%");
  SetText("mean_time", PlayRules::MeanTimeText(t, category, correctAnswerNumber, mistakeAnswerNumber,
                                               scoringMethod == ScoringMethod::QuestionCount));
  auto* pieRight = finishCanvas != nullptr ? finishCanvas->FindDescendant("pie_correct") : nullptr;
  auto* pieWrong = finishCanvas != nullptr ? finishCanvas->FindDescendant("pie_incorrect") : nullptr;
  auto fill = [](engine::Node* p, float v) {
    if (p != nullptr)
      if (auto* image = p->GetComponent<engine::Image>()) image->fillAmount = v;
  };
  fill(pieRight, 0);
  fill(pieWrong, 0);
  pieAnimation = 0;
  if (finishCanvas != nullptr) {
    // Copied so the animation keeps its target even if `accuracy` changes while it runs. With 80
    // the right slice ends at 0.8 and the wrong one at 0.2; halfway they stand at 0.4 and 0.1.
    const float acc = accuracy;
    // Marks that a pie animation was started, so GoToGame knows to cancel it before a replay.
    pieTween_ = 1;
    world()
        ->tweens()
        .Value(finishCanvas, 0, 1, 1,
               [this, pieRight, pieWrong, fill, acc](float k) {
                 pieAnimation = k;
                 fill(pieRight, k * acc / 100.f);
                 fill(pieWrong, k * (1 - acc / 100.f));
               })
        .SetDelay(1);
  }
  // The recorded time is the answering time plus the penalties kept by the timer: 30 seconds with
  // 6 of penalties gives 36. The mean time above is worked out without that addition.
  SetTotalTime(accuracy, t + (timer != nullptr ? timer->GetTotalDelay() : 0), special, movers);
  Data().information.isPlayedAnyGame = true;
  Save();
  Models::GameData::ChangeExtraData(node(), "is_played_any_game", "true", "add");
  co_await engine::Wait(0.5);
  Show(quesionContainer, false);
  for (auto id : deletable)
    if (auto* d = world()->FindById(id)) d->Destroy();
}

void GameController::ShowResetAndBack(bool show) {
  Show(objResetButton, show);
  Show(btnBack, show);
}

// Puts the result screen into its waiting state, with the buttons hidden and the loading signs on,
// and sends the record. The retry after a failed request enters here too, since the failure hides
// the result screen.
void GameController::SetTotalTime(float acc, float answerTime, int special, int movers) {
  Data().localData.playedMiniGames.push_back(miniGameTypeModel.name);
  Save();
  Show(finishCanvas, true);
  PlayState(finishCanvas, "show_canvas");
  ShowResetAndBack(false);
  Show(objLoading, true);
  Show(objLoadingText, true);
  // A count-down play is measured by trueQC, the other method by the time including penalties.
  // This is the number that goes into the token.
  float value = scoringMethod == ScoringMethod::QuestionCount ? static_cast<float>(trueQC) : answerTime;
  (void)acc;
  Record(value, answerTime, special, movers);
}

// Sends the result in one of three ways. A competition reports a set together with the helps used,
// practice adds a record and gets a list back, and the remaining case stores a challenge record.
void GameController::Record(float value, float answerTime, int special, int movers) {
  // The id that goes into the token differs by mode: the set for a competition, the user for a
  // challenge, the mini-game for practice. It has to match the kind of record being sent.
  std::string idText = questionMode == QuestionMode::Competition ? std::to_string(setID)
                       : questionMode == QuestionMode::Challenge ? std::to_string(Data().user.userId)
                                                                 : std::to_string(miniGameTypeModel.id);
  std::string token = PlayRules::EncodeTime(value, idText);
  // Everything the resend needs is captured by value; the accuracy is read again when the retry
  // runs.
  auto retry = [this, answerTime, special, movers] { SetTotalTime(accuracy, answerTime, special, movers); };
  if (questionMode == QuestionMode::Competition) {
    Show(scoresList, false);
    std::string uri =
        "/competition/set-handler/?action=set_time&game_id=" + std::to_string(game ? game->id : 0) +
        "&token=" + token + "&set_id=" + std::to_string(setID) +
        "&special_questions=" + std::to_string(special) + "&mover_item=" + std::to_string(movers) +
        "&help_freeze_time=" + (IsUseFreezTime ? "True" : "") +
        "&help_wrong_time=" + (halfTime ? "True" : "");
    WebServiceController<Models::SetTimeModel> request;
    request.Request(
        node(), uri, "GET", true,
        [this, answerTime, special, movers](long long, Models::SetTimeModel reply) {
          AfterCompetitionRecorded(true, reply.canTryAgain, answerTime, special, movers);
        },
        [this, answerTime, special, movers, retry](long long code, std::string error,
                                                   std::optional<Models::IQModel>) {
          // A 409 means the server already has a result for this set, so asking again would not
          // help. The screen goes on as after a recording, but with no score events and no second
          // try offered.
          if (code == 409) {
            engine::LogInfo("total answer for set =" + std::to_string(setID) + " is recorded before.");
            AfterCompetitionRecorded(false, false, answerTime, special, movers);
            return;
          }
          engine::LogError("Error On SetTotalTime:" + error);
          Show(finishCanvas, false);
          MessageController::ShowCheckInternetConnection(mainContainer, retry);
        });
    return;
  }
  // Shared by practice and challenge: the result screen is hidden and the connection message
  // offers the same record again.
  auto failed = [this, retry](long long, std::string error, std::optional<Models::IQModel>) {
    engine::LogError("Retrofit Error On SetTRecord:" + error);
    Show(finishCanvas, false);
    MessageController::ShowCheckInternetConnection(mainContainer, retry);
  };
  if (questionMode == QuestionMode::Exercise) {
    if (scoresList != nullptr) {
      engine::Node* rows =
          scoresList->FindDescendant("rows") != nullptr ? scoresList->FindDescendant("rows") : scoresList;
      // Old rows are cleared before the request, so a replay does not add its records below those
      // of the play before.
      for (size_t i = 0; i < rows->childCount(); ++i) rows->Child(i)->Destroy();
      Show(scoresList, true);
    }
    WebServiceController<std::vector<Models::RecordModel>> request;
    request.data.AddField("token", token);
    request.data.AddField("mini_game", std::to_string(miniGameTypeModel.id));
    request.Request(
        node(), "/minigame/add_exercise_record/", "POST", true,
        [this, answerTime](long long, std::vector<Models::RecordModel> records) {
          AfterPracticeRecorded(records, answerTime);
        },
        failed);
    return;
  }
  // Reached just for modes other than competition and practice, as both of those have returned.
  // Without a loaded challenge the id 0 is sent.
  WebServiceController<Models::RecordModel> request;
  request.data.AddField("token", token);
  request.data.AddField("challenge_id", std::to_string(Data().challenge ? Data().challenge->id : 0));
  request.Request(
      node(), "/event/create_challenge_record/", "POST", true,
      [this, answerTime](long long, Models::RecordModel) { AfterChallengeRecorded(answerTime); }, failed);
}

// Without an analytics service the event is dropped, so callers need no check of their own.
void GameController::Design(const std::string& id, std::optional<double> value) const {
  if (GameAnalytics::service != nullptr) GameAnalytics::service->DesignEvent(id, value);
}

// Opens the result screen for the next step after a competition. `success` is false when the set
// had been recorded before, which leaves out the score events; the count of finished sets still
// goes up on a first play.
void GameController::AfterCompetitionRecorded(bool success, bool canTryAgain, float answerTime, int special,
                                              int movers) {
  const std::string suffix = miniGameTypeModel.name + ":" + ToString(difficultyLevel);
  if (success) {
    Design("MiniGame:Competition:Score:" + suffix, accuracy);
    if (scoringMethod == ScoringMethod::Time)
      Design("MiniGame:Competition:Time:" + suffix, answerTime);
    else
      Design("MiniGame:Competition:QuestionCount:" + suffix, trueQC);
  }
  Show(btnBack, true);
  auto& info = Data().information;
  if (canTryAgain) {
    if (!info.restartSet || Data().remoteConfigs.tutorialType == "new") {
      float rival = 0;
      // Takes the other player's result from the set. If the set or the game is not there the
      // rival value stays 0, which below means there is nothing to compare.
      if (currentSet && game)
        rival = Data().user.IsSameUser(game->firstPlayer) ? currentSet->secondPlayerTime
                                                          : currentSet->firstPlayerTime;
      float mine = scoringMethod == ScoringMethod::QuestionCount ? static_cast<float>(trueQC) : answerTime;
      // With method 0 the smaller value wins, otherwise the larger. A rival at 42 against 50 here
      // is better under method 0, and the restart tutorial is offered; with another method it is
      // not.
      bool rivalBetter = Data().remoteConfigs.scoringMethod == 0 ? rival < mine : rival > mine;
      if (rival != 0 && rivalBetter)
        world()->StartSequence(node(),
                               Later(0.5f,
                                     [this, &info] {
                                       if (objResetButton != nullptr)
                                         if (auto* image = objResetButton->GetComponent<engine::Image>())
                                           image->shine = true;
                                       Tutorial(objResetButton, "restart_set", 2, 1, &info.restartSet, false);
                                     }),
                               "restart tutorial");
    }
    Show(objResetButton, true);
    if (auto* b = objResetButton != nullptr ? objResetButton->GetComponent<engine::Button>() : nullptr)
      b->SetListener([this] { TryAgainInCompetition(); });
    if (objResetButton != nullptr && objResetButton->Child(1) != nullptr)
      if (auto* t = objResetButton->Child(1)->GetComponentInChildren<engine::Text>())
        t->SetText(std::to_string(Data().config.costTryAgain));
  } else {
    Show(objResetButton, false);
  }
  Show(objLoading, false);
  Show(objLoadingText, false);
  if (!info.finishFirstSet && !Active("finish_first_set"))
    Tutorial(btnBack, "finish_first_set", 3, 0.9f, &info.finishFirstSet, true);
  // A replay belongs to a set that was already counted, so it does not raise the number of
  // finished sets.
  if (!isTryingAgain) {
    Data().localData.numberOfFinishedSet += 1;
    Design("NumbersOfPlayedSets:" + std::to_string(Data().localData.numberOfFinishedSet));
    Save();
  }
  if (auto* m = mainContainer->FindChild("moverItem")) m->SetActive(false);
  if (challengSpecialQ != nullptr) {
    // Special answers take priority in the text: 3 special and 2 movers show "+3", 0 and 2 show
    // "+2", and with both at 0 the badge is hidden.
    bool shown = special > 0 || movers > 0;
    challengSpecialQ->SetActive(shown);
    const std::string icon = Data().challenge ? Data().challenge->mainIcon : std::string();
    if (shown && !icon.empty())
      if (auto* raw = challengSpecialQ->GetComponentInChildren<engine::RawImage>())
        Platform::ShowPicture(Web::WebService::Images(), raw, icon, 0.5f);
    if (shown)
      if (auto* t = challengSpecialQ->GetComponentInChildren<engine::Text>())
        t->SetText("+" + std::to_string(special > 0 ? special : movers));
  }
}

// Shows the practice result and builds the list of records, with ranks, times and medals worked
// out by PlayRules::RecordRows. The restart button is offered just for an unlocked mini-game, so a
// locked one played on a free try cannot be restarted from here.
void GameController::AfterPracticeRecorded(const std::vector<Models::RecordModel>& records,
                                           float answerTime) {
  const std::string suffix = miniGameTypeModel.name + ":" + ToString(difficultyLevel);
  Design("MiniGame:Exercise:Score:" + suffix, accuracy);
  if (scoringMethod == ScoringMethod::Time)
    Design("MiniGame:Exercise:Time:" + suffix, answerTime);
  else
    Design("MiniGame:Exercise:QuestionCount:" + suffix, trueQC);
  if (auto* b = objResetButton != nullptr ? objResetButton->GetComponent<engine::Button>() : nullptr)
    b->SetListener([this] { ResetButtonOnClick(); });
  Show(objResetButton, miniGameTypeModel.isUnlocked);
  if (objResetButton != nullptr && objResetButton->Child(0) != nullptr)
    objResetButton->Child(0)->SetActive(false);
  Show(btnBack, true);
  Show(objLoading, false);
  Show(objLoadingText, false);
  if (scoresList == nullptr) return;
  engine::Node* rows =
      scoresList->FindDescendant("rows") != nullptr ? scoresList->FindDescendant("rows") : scoresList;
  // Indexed by the number of the medal value, so the order of these names must match the order of
  // the medal enum.
  static const char* kMedals[] = {"sprScore1", "sprScore2", "sprScore3", "sprScoreOther"};
  for (const auto& r : PlayRules::RecordRows(records, Data().remoteConfigs.scoringMethod)) {
    engine::Node* row = world()->Instantiate(scoreItem, rows);
    if (row == nullptr) return;
    if (auto* medal = row->FindDescendant("medal"))
      if (auto* image = medal->GetComponent<engine::Image>())
        image->SetSprite(std::string("MiniGames/Parts/") + kMedals[static_cast<int>(r.medal)]);
    if (auto* rank = row->FindDescendant("rank"))
      if (auto* t = rank->GetComponent<engine::Text>()) t->SetText(std::to_string(r.rank));
    if (auto* time = row->FindDescendant("time"))
      if (auto* t = time->GetComponent<engine::Text>()) t->SetText(r.time);
    // The row of the play just finished gets its own tag and animation, so it stands out among the
    // older records.
    if (r.isNew) {
      row->SetTag("new_score_item");
      PlayState(row, "new_score_item");
    }
  }
}

// A challenge offers no restart: just the back button returns once the record is stored.
void GameController::AfterChallengeRecorded(float answerTime) {
  Design("Challenge:FinishQuestions", answerTime);
  Show(btnBack, true);
  Show(objLoading, false);
  Show(objLoadingText, false);
}

// Buys a second try at the same set. The local balance is checked first to save a request, but the
// coins are taken after the server has agreed with a 200. Until the reply the buttons are hidden,
// so the purchase cannot be sent twice.
void GameController::TryAgainInCompetition() {
  int price = Data().config.costTryAgain;
  if (Data().user.coin < price) {
    MessageController::ShowNotEnoughCoin("Help:TryAgain:NotEnoughCoin");
    return;
  }
  ShowResetAndBack(false);
  Show(objLoading, true);
  Show(objLoadingText, true);
  auto restore = [this] {
    ShowResetAndBack(true);
    Show(objLoading, false);
    Show(objLoadingText, false);
  };
  WebServiceController<Models::IQModel> request;
  request.data.AddField("set_id", std::to_string(setID));
  request.Request(
      node(), "/competition/try_again/", "PUT", true,
      [this, restore, price](long long code, Models::IQModel reply) {
        // Comes before the code is looked at, so whatever the reply, the loading signs go and the
        // buttons return.
        restore();
        // Here the balance in the reply replaces the local one, on the top bar as well. No coins
        // are taken and no replay starts.
        if (code == 202) {
          engine::LogWarning("User has hacked.");
          Data().user.coin = reply.coin;
          Save();
          if (TopBarController* bar = world()->sceneRoot().GetComponentInChildren<TopBarController>())
            bar->UpdateCoin(reply.coin);
          MessageController::ShowNotEnoughCoin("Help:TryAgain:NotEnoughCoin");
          return;
        }
        if (code != 200) return;
        Design("Help:TryAgain:Enabled");
        TakeCoins(price, "TryAgain");
        PlayState(finishCanvas, "hide_canvas");
        Show(finishCanvas, false);
        // Must be set before GoToGame, which uses it to ask for try-again questions; their arrival
        // then starts the play without the start button.
        isTryingAgain = true;
        GoToGame();
      },
      [this, restore](long long, std::string error, std::optional<Models::IQModel>) {
        engine::LogError("Retrofit Error On TryAgain:" + error);
        MessageController::ShowCheckInternetConnection(
            mainContainer != nullptr ? mainContainer : Ui::FindCanvas(node()), nullptr);
        restore();
      });
}

// The practice restart: no price and no request for permission, so the replay is prepared at once.
void GameController::ResetButtonOnClick() {
  Design("GuiClick:RestartMiniGame:" + miniGameTypeModel.name);
  PlayState(finishCanvas, "hide_canvas");
  Show(finishCanvas, false);
  isTryingAgain = true;
  GoToGame();
}

// Leaves the play for the menu. The page to open and, for a competition, the current game are
// stored before the scene is loaded.
void GameController::GoToHome() {
  // The play may be left while a help tutorial is open. Its key would then stay in the shared
  // list, and Active() would keep that tutorial from showing in later plays.
  Release("freeze_time");
  Release("decrease_wrong_time");
  Show(objLoading2, true);
  CanUseHelpFreezeTime = false;
  CanUseHelpWrongTime = false;
  menuStartPage = questionMode == QuestionMode::Exercise      ? "single_player"
                  : questionMode == QuestionMode::Competition ? "competition"
                                                              : "challenge";
  if (questionMode == QuestionMode::Competition && game) menuCurrentGameID = game->id;
  // A build without the menu screens (the quick-play entry) has nowhere to go back to:
  // leaving the play ends the run instead of hanging on the loading cover.
  if (!std::filesystem::exists(engine::AssetFile("Scenes/menu", ".json"))) {
    engine::LogInfo("no menu screen in this build; leaving the play ends the run");
    engine::GetPlatform().Quit();
    return;
  }
  world()->LoadSceneAsync("menu");
}

// Registers the components under the names given here, together with those of the mini-games and
// the timer. This has to happen before a scene or template that uses these names is loaded.
void RegisterGameScreenComponents() {
  auto& r = engine::ComponentRegistry::Global();
  RegisterMiniGameComponents();
  r.Register<GameController>("GameController");
  RegisterTimerController();
  r.Register<QuizProgress>("QuizProgress");
  r.Register<GameThemeController>("GameThemeController");
}

}  // namespace Zekora::Controllers
