/*
 * Runs the shared flow of a mini-game from GoToGame to the final FinishMiniGame report, in three
 * variants: several items per question, one answer per question, and collected points. GoToGame
 * resets the counters and draws the first question; the concrete game then submits answers, which
 * update progress marks, sounds and counts and start timed sequences that swap the content. The
 * isEnabled flag is the gate between them: submissions are ignored while it is false, and the
 * sequences open it again. Scene objects that must outlast a wait are carried as node ids and
 * looked up again afterwards.
 */
#include "client/minigames/MiniGameController.h"

#include <nlohmann/json.hpp>

#include "client/core/helpers/Helper.h"
#include "client/core/store/DataManager.h"
#include "client/core/web/WebService.h"
#include "client/platform/image/PictureTarget.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace Zekora::Controllers {

using Project::Common::Controllers::DataManager;

namespace {
// The checks run left to right, so the challenge is read only once the game data exists. A stored
// challenge with id 0 counts as none.
bool ChallengeStored() {
  return DataManager::gameData && DataManager::gameData->challenge &&
         DataManager::gameData->challenge->id != 0;
}
}  // namespace

void MiniGameController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  finishDelayTime = ctx.Float(j, "finishDelayTime", finishDelayTime);
  // The current enum value is turned into text to serve as the fallback. Any text other than
  // "Icon" selects Color.
  wrongType = ctx.String(j, "wrongType", wrongType == WrongType::Icon ? "Icon" : "Color") == "Icon"
                  ? WrongType::Icon
                  : WrongType::Color;
  wrongIconPos = ctx.Float(j, "wrongIconPos", wrongIconPos);
  cameraRenderMode = ctx.Int(j, "cameraRenderMode", cameraRenderMode);
  timerColor3 = ctx.Colour(j, "timerColor3", timerColor3);
  theme.bG = ctx.String(j, "themeBackground", theme.bG);
  theme.pColor = ctx.Colour(j, "themePrimary", theme.pColor);
  theme.sColor = ctx.Colour(j, "themeSecondary", theme.sColor);
  audWrongAnswer = ctx.String(j, "audWrongAnswer", audWrongAnswer);
  audCorrectAnswer = ctx.String(j, "audCorrectAnswer", audCorrectAnswer);
}

void MiniGameController::PlayRight() {
  if (gameController != nullptr) gameController->PlaySound(audCorrectAnswer, 0.4f);
}

void MiniGameController::PlayWrong() {
  if (gameController != nullptr) gameController->PlaySound(audWrongAnswer, 0.2f);
}

void MiniGameController::CountAnswer(bool right) {
  if (gameController != nullptr) gameController->CountAnswer(right);
}

void MiniGameController::PlayChangeContent() {
  // The Animator wins when the root has both components; with neither, the content changes without
  // an animation.
  if (auto* animator = node()->GetComponent<engine::Animator>()) {
    animator->Play("change_content");
  } else if (auto* legacy = node()->GetComponent<engine::LegacyAnimation>()) {
    legacy->Play();
  }
}

// Null entries are dropped, so the result can be shorter than the input and positions need not
// match.
std::vector<uint64_t> MiniGameController::Ids(const std::vector<engine::Node*>& nodes) const {
  std::vector<uint64_t> ids;
  for (auto* n : nodes)
    if (n != nullptr) ids.push_back(n->id());
  return ids;
}

// Resolves ids back to nodes, skipping those that are gone or already marked destroyed. Without a
// world the result is empty.
std::vector<engine::Node*> MiniGameController::Live(const std::vector<uint64_t>& ids) const {
  std::vector<engine::Node*> out;
  if (world() == nullptr) return out;
  for (auto id : ids)
    if (auto* n = world()->FindById(id); n != nullptr && !n->destroyed()) out.push_back(n);
  return out;
}

void MiniGameController::DestroyAll(const std::vector<uint64_t>& ids) const {
  for (auto* n : Live(ids)) n->Destroy();
}

void MiniGameController::Run(engine::Sequence seq, const char* label) {
  world()->StartSequence(node(), std::move(seq), label);
}

void MiniGameController::SendMoverItemToGame(const Models::QuestionModel& q) {
  // A mover item needs a question that carries one, a stored challenge to supply the icon, and a
  // game screen to supply the spawn place.
  if (!q.moverItem || !ChallengeStored() || gameController == nullptr) return;
  auto spawn = gameController->MoverItemSpawn();
  if (!spawn || spawn->container == nullptr) return;
  // The slot picks one of the two start positions and, further down, the range of the sideways
  // speed.
  int slot = std::uniform_int_distribution<int>(0, 1)(random);
  engine::Node* item = world()->Instantiate(spawn->templatePath, spawn->container);
  if (item == nullptr) return;
  item->SetActive(true);
  item->rect.rotation = 0;
  engine::Vec2 start = spawn->positions[slot];
  item->SetWorldPosition(start);
  // The item wears the current challenge's icon.
  const std::string& icon = DataManager::gameData->challenge->mainIcon;
  if (auto* raw = item->GetComponentInChildren<engine::RawImage>(); raw != nullptr && !icon.empty())
    Platform::ShowPicture(Web::WebService::Images(), raw, icon, 0);
  uint64_t itemId = item->id();
  if (auto* button = item->GetComponent<engine::Button>()) {
    // The listener keeps the id and not the pointer, so a tap arriving after the node has gone
    // finds nothing and is ignored.
    button->SetListener([this, itemId] {
      if (auto* n = world()->FindById(itemId)) OnMoverItemClick(n);
    });
  }
  // Slot 0 may drift either way, from -200 to 199 units per second; slot 1 drifts only towards
  // negative x.
  int fx = slot == 0 ? std::uniform_int_distribution<int>(-200, 199)(random)
                     : std::uniform_int_distribution<int>(-200, -1)(random);
  int fy = std::uniform_int_distribution<int>(1500, 1999)(random);
  // One push, then gravity brings it back down past the bottom of the screen.
  constexpr float kGravity = 981.f, kFlight = 4.f;
  // Each position is computed from the start point and t, not added to the last one, so the frame
  // rate does not bend the path. With fy = 1500 the peak comes at 1500 / 981, about 1.53 seconds,
  // some 1147 units above the start.
  world()
      ->tweens()
      .Value(item, 0, kFlight, kFlight,
             [item, start, fx, fy](float t) {
               item->SetWorldPosition({start.x + static_cast<float>(fx) * t,
                                       start.y + static_cast<float>(fy) * t - 0.5f * kGravity * t * t});
             })
      .OnComplete([item] { item->Destroy(); });
}

void MiniGameController::OnMoverItemClick(engine::Node* item) {
  // A node already destroyed is turned away before the count, so one item cannot score twice.
  if (item == nullptr || item->destroyed()) return;
  moverItems += 1;
  item->Destroy();
}

// ---- MultiItems ----

void MultiItems::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MiniGameController::Load(j, ctx);
  pauseOnWrongAnswer = ctx.Bool(j, "pauseOnWrongAnswer", pauseOnWrongAnswer);
  pauseOnTrueAnswer = ctx.Bool(j, "pauseOnTrueAnswer", pauseOnTrueAnswer);
  changeItemTime = ctx.Float(j, "changeItemTime", changeItemTime);
}

void MultiItems::GoToGame(int setId, const std::vector<Models::QuestionModel>& qs,
                          const Models::MiniGameTypeModel&, int diff, int scoring, float answering) {
  setID = setId;
  difficulty = diff;
  questions = qs;
  scoringMethod_ = scoring;
  answeringTime_ = answering;
  isEnabled = true;
  currentItemNumber = 0;
  // The first question's meta is the item count for every question: 3 questions with a meta of 4
  // make 12 items. An empty list gives 0.
  totalItemNumber = meta() * static_cast<int>(questions.size());
  if (quizProgress != nullptr)
    quizProgress->RenderQuestionIcons(totalItemNumber, nullptr, scoring, answering);
  // The counters and settings above must be in place before these hooks, since the concrete game
  // may read them while it draws. The mover check follows the draw because item 0 itself can be
  // the chosen one.
  OnGameStart();
  RenderMiniGame();
  MoverDraw();
  MoverCheck();
}

void MultiItems::SubmitQuestionAnswer(bool isTrueAnswer, const std::vector<engine::Node*>& trueObjs,
                                      const std::vector<engine::Node*>& falseObjs,
                                      engine::Vec2 clickedObjPosition,
                                      const std::vector<engine::Node*>& deletableObjects,
                                      std::optional<float> pauseTime) {
  if (!isEnabled) return;
  // Closes the gate at once, so a second tap on the same item is not counted. ItemChange or
  // QuestionChange opens it again.
  isEnabled = false;
  if (quizProgress != nullptr)
    quizProgress->ChangeQuestionIcon(isTrueAnswer, currentItemNumber, clickedObjPosition);
  std::vector<uint64_t> deletable = Ids(deletableObjects);
  if (isTrueAnswer) {
    CountAnswer(true);
    PlayRight();
    Advance(deletable);
    return;
  }
  if (gameController != nullptr) gameController->AddDelay();
  PlayWrong();
  std::function<void()> action;
  // Without the pause the play moves on right away and action stays empty. With it, Advance is
  // handed over as a callback for the game screen to run.
  if (!pauseOnWrongAnswer) {
    Advance(deletable);
  } else {
    uint64_t self = node()->id();
    engine::World* w = world();
    // The callback can run after this mini-game has been removed. It therefore asks the captured
    // world for the node id first and touches the object only if the node is still found.
    action = [this, w, self, deletable] {
      if (w->FindById(self) != nullptr) Advance(deletable);
    };
  }
  CountAnswer(false);
  // With no game screen to run the callback, it is called directly, otherwise the play would stop
  // at this item.
  if (gameController != nullptr)
    gameController->ShowTrueAndFalseAnswer(falseObjs, trueObjs, pauseTime, action);
  else if (action)
    action();
}

void MultiItems::Advance(const std::vector<uint64_t>& deletable) {
  AnimationChangeItem();
  // The number goes up before the sequences start, so they and the drawing hooks see the next
  // item. The concrete game's AnimationChangeItem still sees the old one.
  currentItemNumber += 1;
  Run(ItemChange(), "item change");
  // The last item returns here, because its number is also a multiple of meta and would otherwise
  // start a question change with no question left.
  if (currentItemNumber == totalItemNumber) {
    if (gameController != nullptr) gameController->TurnOffTimer();
    return;
  }
  // With a meta of 4, reaching item 4 or 8 of 12 brings in the next question.
  if (meta() > 0 && currentItemNumber % meta() == 0) {
    isEnabled = false;
    Run(QuestionChange(deletable), "question change");
  }
}

// OnGoingNextItem falls halfway through changeItemTime. Afterwards the play either accepts the
// next answer or, past the last item, lets the concrete game finish before the result is reported.
engine::Sequence MultiItems::ItemChange() {
  co_await engine::Wait(changeItemTime * 0.5);
  OnGoingNextItem();
  co_await engine::Wait(changeItemTime * 0.5);
  if (currentItemNumber < totalItemNumber) {
    isEnabled = true;
    MoverCheck();
  } else {
    if (gameController != nullptr) gameController->TurnOffTimer();
    FinishMiniGame();
    if (gameController != nullptr) gameController->FinishMiniGame("multi_items", {}, 0, moverItems);
  }
}

// The ids are taken by value so that the coroutine holds its own copy across the waits. The old
// objects are removed and the new question drawn between two quarter-second waits, and answers are
// accepted only after the second.
engine::Sequence MultiItems::QuestionChange(std::vector<uint64_t> deletable) {
  PlayChangeContent();
  co_await engine::Wait(0.25);
  DestroyAll(deletable);
  RenderMiniGame();
  MoverDraw();
  MoverCheck();
  co_await engine::Wait(0.25);
  isEnabled = true;
}

// Picks the item number at which a mover item is launched, or -1 when the current question carries
// none. The range covers the whole play, not just this question, and each question change draws
// again.
void MultiItems::MoverDraw() {
  int q = CurrentQuestionIndex();
  if (q < static_cast<int>(questions.size()) && questions[q].moverItem && totalItemNumber > 0)
    moverItemNum = std::uniform_int_distribution<int>(0, totalItemNumber - 1)(random);
  else
    moverItemNum = -1;
}

void MultiItems::MoverCheck() {
  if (moverItemNum < 0 || moverItemNum != currentItemNumber || meta() <= 0) return;
  // Turns the item number back into its question: item 9 with a meta of 4 belongs to question 2,
  // counted from 0.
  size_t q = static_cast<size_t>(moverItemNum / meta());
  if (q < questions.size()) SendMoverItemToGame(questions[q]);
}

// ---- MultiQuestions ----

void MultiQuestions::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MiniGameController::Load(j, ctx);
  pauseOnTrueAnswer = ctx.Bool(j, "pauseOnTrueAnswer", pauseOnTrueAnswer);
}

void MultiQuestions::GoToGame(int setId, const std::vector<Models::QuestionModel>& qs,
                              const Models::MiniGameTypeModel&, int diff, int scoring, float answering) {
  currentQuestionNumber = 0;
  correctSpecialAnswerNumber = 0;
  shownSpecial_ = false;
  setID = setId;
  difficulty = diff;
  questions = qs;
  scoringMethod_ = scoring;
  answeringTime_ = answering;
  isEnabled = true;
  totalQuestionNumber = static_cast<int>(questions.size());
  // Unlike the other two flows, this one hands the questions themselves to the progress view, one
  // mark per question.
  if (quizProgress != nullptr)
    quizProgress->RenderQuestionIcons(totalQuestionNumber, &questions, scoring, answering);
  if (!questions.empty()) {
    SendMoverItemToGame(questions[0]);
    ChangeTheme(questions[0]);
  }
  OnGameStart();
  RenderQuestion();
}

void MultiQuestions::ChangeTheme(const Models::QuestionModel& next) {
  // The conditional yields a temporary optional, and binding it to a const reference keeps it
  // alive to the end of the function. The challenge is thus a copy, empty when there is no game
  // data.
  const auto& challenge = DataManager::gameData ? DataManager::gameData->challenge : std::nullopt;
  bool special = next.isSpecial && challenge && challenge->id != 0;
  if (special) {
    Models::GameThemeModel t;
    // The mini-game's own background is kept; the challenge replaces the two colours and adds its
    // icon.
    t.bG = theme.bG;
    t.pColor = Helpers::Helper::ConvertStringToColor(challenge->back_color1);
    t.sColor = Helpers::Helper::ConvertStringToColor(challenge->back_color2);
    if (gameController != nullptr) {
      gameController->SetGameTheme(t);
      gameController->ShowSpecialBackground(challenge->back_icon);
    }
  } else if (shownSpecial_ && gameController != nullptr) {
    gameController->SetGameTheme(theme);
  }
  // Remembered so that the normal theme is put back only when a special question came before, not
  // on every change.
  shownSpecial_ = special;
}

void MultiQuestions::SubmitQuestionAnswer(bool isTrueAnswer, const std::vector<engine::Node*>& trueObjs,
                                          const std::vector<engine::Node*>& falseObjs,
                                          engine::Vec2 clickedObjPosition,
                                          const std::vector<engine::Node*>& deletableObjects,
                                          float pauseTime) {
  if (!isEnabled) return;
  isEnabled = false;
  if (quizProgress != nullptr)
    quizProgress->ChangeQuestionIcon(isTrueAnswer, currentQuestionNumber, clickedObjPosition);
  // Raised before the answer is handled, so from here on it is the number of answered questions
  // and the index of the next one. The question just answered is at currentQuestionNumber - 1.
  currentQuestionNumber += 1;
  std::vector<uint64_t> deletable = Ids(deletableObjects);
  if (isTrueAnswer) {
    CountAnswer(true);
    correctAnswerNumber += 1;
    PlayRight();
    if (questions[static_cast<size_t>(currentQuestionNumber - 1)].isSpecial) correctSpecialAnswerNumber += 1;
    // After a right answer the sequence itself does the waiting, if pauseOnTrueAnswer is set.
    // After a wrong one the pause time goes to the game screen, whose callback starts the
    // sequence.
    Run(QuestionChange(true, pauseTime, deletable), "question change");
  } else {
    if (gameController != nullptr) gameController->AddDelay();
    PlayWrong();
    CountAnswer(false);
    uint64_t self = node()->id();
    engine::World* w = world();
    auto action = [this, w, self, pauseTime, deletable] {
      // The node is looked up before the object is used, as the mini-game may be gone when the
      // callback runs.
      if (w->FindById(self) != nullptr) Run(QuestionChange(false, pauseTime, deletable), "question change");
    };
    if (gameController != nullptr) {
      gameController->ShowTrueAndFalseAnswer(falseObjs, trueObjs, pauseTime, action);
      gameController->ShowFreezeTimeTutorial(currentQuestionNumber, totalQuestionNumber);
    } else {
      action();
    }
  }
  // The timer stops with the last answer, so the pause and the closing steps that follow do not
  // run on it.
  if (totalQuestionNumber == currentQuestionNumber && gameController != nullptr)
    gameController->TurnOffTimer();
}

engine::Sequence MultiQuestions::QuestionChange(bool wasRight, float pauseTime,
                                                std::vector<uint64_t> deletable) {
  if (wasRight && pauseOnTrueAnswer) co_await engine::Wait(pauseTime);
  // ChangeTheme and the mover item come before the animation, while the old content is still on
  // screen; the swap itself waits a quarter of a second. Answers are accepted again only when the
  // new question has had its own quarter second.
  if (currentQuestionNumber < totalQuestionNumber) {
    const Models::QuestionModel& next = questions[static_cast<size_t>(currentQuestionNumber)];
    ChangeTheme(next);
    SendMoverItemToGame(next);
    PlayChangeContent();
    co_await engine::Wait(0.25);
    DestroyAll(deletable);
    RenderQuestion();
    co_await engine::Wait(0.25);
    isEnabled = true;
  } else {
    // After the last question the answered objects are not destroyed here. Those still alive are
    // passed to the game screen along with the special-answer and mover counts.
    FinishMiniGame();
    if (gameController != nullptr)
      gameController->FinishMiniGame("multi_questions", Live(deletable), correctSpecialAnswerNumber,
                                     moverItems);
  }
}

// ---- TargetPoint ----

void TargetPoint::GoToGame(int setId, const std::vector<Models::QuestionModel>& qs,
                           const Models::MiniGameTypeModel& model, int diff, int scoring, float answering) {
  setID = setId;
  miniGameTypeModel = model;
  difficulty = diff;
  questions = qs;
  scoringMethod_ = scoring;
  answeringTime_ = answering;
  isEnabled = true;
  collectedPoints = 0;
  // Points needed over the whole play: 2 questions with a meta of 5 make 10.
  totalPointNumber = meta() * static_cast<int>(questions.size());
  if (quizProgress != nullptr)
    quizProgress->RenderQuestionIcons(totalPointNumber, nullptr, scoring, answering);
  MoverDraw();
  MoverCheck();
  OnGameStart();
  RenderMiniGame();
}

void TargetPoint::SubmitPoint(engine::Vec2 pointPosition,
                              const std::vector<engine::Node*>& deletableObjects) {
  if (!isEnabled) return;
  PlayRight();
  int& points = collectedPoints;
  // The mark index is the count before this point, so the first point marks index 0.
  if (quizProgress != nullptr) quizProgress->ChangeQuestionIcon(true, points, pointPosition);
  points += 1;
  CountAnswer(true);
  // The end is tested first because the total is a multiple of meta too: point 10 of 10 must
  // finish the play, while point 5 changes the question. Other points leave the gate open, so
  // collecting goes on without a break.
  if (points == totalPointNumber) {
    isEnabled = false;
    if (gameController != nullptr) gameController->TurnOffTimer();
    FinishMiniGame();
    if (gameController != nullptr) gameController->FinishMiniGame("target_point", {}, 0, moverItems);
  } else if (meta() > 0 && points % meta() == 0) {
    isEnabled = false;
    Run(QuestionChange(Ids(deletableObjects)), "question change");
  }
  // After the final point this matches nothing, since the drawn number is at most totalPointNumber
  // - 1.
  MoverCheck();
}

// A mistake costs a delay and is counted, but it neither closes the gate nor moves the progress,
// so the player carries on with the same question.
void TargetPoint::SubmitMistake() {
  if (!isEnabled) return;
  if (gameController != nullptr) gameController->AddDelay();
  PlayWrong();
  CountAnswer(false);
}

// SubmitPoint has closed the gate, so no points are taken while the old objects are removed and
// the next question is drawn. collectedPoints already points into that next question.
engine::Sequence TargetPoint::QuestionChange(std::vector<uint64_t> deletable) {
  PlayChangeContent();
  co_await engine::Wait(0.25);
  DestroyAll(deletable);
  RenderMiniGame();
  MoverDraw();
  MoverCheck();
  co_await engine::Wait(0.25);
  isEnabled = true;
}

void TargetPoint::MoverDraw() {
  int m = meta();
  // The test on m avoids a division by zero when there are no questions or the meta is 0.
  size_t q = m > 0 ? static_cast<size_t>(collectedPoints / m) : 0;
  if (q < questions.size() && questions[q].moverItem && totalPointNumber > 0)
    moverItemNum = std::uniform_int_distribution<int>(0, totalPointNumber - 1)(random);
  else
    moverItemNum = -1;
}

void TargetPoint::MoverCheck() {
  // Launches only when the collected count equals the drawn number exactly; -1 means nothing was
  // drawn.
  if (moverItemNum < 0 || moverItemNum != collectedPoints || meta() <= 0) return;
  size_t q = static_cast<size_t>(moverItemNum / meta());
  if (q < questions.size()) SendMoverItemToGame(questions[q]);
}

}  // namespace Zekora::Controllers
