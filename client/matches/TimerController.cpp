/*
 * Measures the time of a play and draws it as a rising clock or as a count-down with a bar.
 * SetTimerOn reads the scoring method and resets the state; Update then calls Tick, which
 * recomputes the elapsed time and hands over to Redraw. Redraw also ends a count-down: it stops
 * the clock and then calls onTimeUp. Penalties stay apart from the elapsed time in totalDelay and
 * are joined to it only for display and in Remaining.
 */
#include "client/matches/TimerController.h"

#include <algorithm>
#include <chrono>

#include "client/matches/PlayRules.h"
#include "client/matches/PlaySettings.h"
#include "client/shell/AudioController.h"
#include "client/shell/ShellUi.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/platform/audio.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

// A steady clock does not jump when the system time is changed. Its zero point has no meaning, so
// only differences between readings may be used.
TimerController::Clock TimerController::SteadyClock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

void TimerController::Bind(engine::Binder& b) {
  auto opt = [this, &b](const char* n, auto*& ref) {
    if (Ui::HasPart(node(), n)) b(n, ref);
  };
  opt("timer", timer);
  opt("QcText", QcText);
  opt("bar", bar);
  opt("freezTime", freezTime);
  opt("clockTickTock", clockTickTock);
  opt("clockBackdrop", clockBackdrop);
}

void TimerController::SetTimerOn(float answeringSeconds) {
  if (timer != nullptr) timer->node()->SetActive(true);
  startTime = now();
  totalTime = 0;
  isTimerOn = true;
  totalDelay = 0;
  isTickTockPlayed = false;
  isGameFinish = false;
  answeringTime = answeringSeconds;
  questionCountPlay = PlaySettings::scoringMethod == PlayEnums::ScoringMethod::QuestionCount;
  if (freezTime != nullptr) freezTime->SetActive(PlaySettings::CanUseHelpFreezeTime);
  if (bar != nullptr) bar->node()->SetActive(questionCountPlay);
  if (questionCountPlay && clockBackdrop != nullptr) {
    clockBackdrop->color = engine::Color{0, 0, 0, 0.5f};
    // The remaining time stands in the middle of its backdrop.
    engine::Text* text = QcText != nullptr ? QcText : timer;
    if (text != nullptr) text->style.hAlign = engine::HAlign::Center;
  }
}

void TimerController::SetTimerOff() {
  if (freezTime != nullptr) freezTime->SetActive(false);
  isTimerOn = false;
  // Draws the final elapsed time once more, since Tick does nothing after the clock is off.
  if (!questionCountPlay) Redraw();
  if (timer != nullptr && world() != nullptr) {
    world()->tweens().MoveLocal(timer->node(), {0, -250}, 1).SetEase(engine::Ease::OutBack);
    world()->tweens().Scale(timer->node(), {2, 2}, 1).SetEase(engine::Ease::OutBack);
  }
}

void TimerController::PauseTime() {
  // A second pause must not move pauseTime, or the span already paused would count as play time.
  if (!isTimerOn) return;
  pauseTime = now();
  isTimerOn = false;
}

void TimerController::ResumeTime() {
  // Started at 100, paused at 110 and resumed at 130, the start becomes 120, so at 131 the clock
  // reads 11 seconds.
  startTime += now() - pauseTime;
  pauseTime = now();  // a second resume moves nothing
  if (!isGameFinish) isTimerOn = true;
}

void TimerController::AddDelay(float delay) {
  totalDelay += delay;
  Tick();
  // The last answer's penalty lands after the clock has stopped: the clock still shows it,
  // so it ends on the time that is recorded.
  if (!isTimerOn) Redraw();
  if (onAnimation) onAnimation("Add_Dilay");
}

// Also marks the game as finished, after which ResumeTime no longer restarts the clock. Penalties
// are not included; GetTotalDelay gives them.
float TimerController::GetTotalTime() {
  isGameFinish = true;
  return totalTime;
}

void TimerController::Update(float) {
  Tick();
}

void TimerController::Tick() {
  if (!isTimerOn) return;
  // The difference is taken in double and cut to whole milliseconds before it is narrowed to
  // float: 12.3456 seconds become 12.345.
  long long ms = static_cast<long long>((now() - startTime) * 1000.0);
  totalTime = static_cast<float>(ms) / 1000.f;
  Redraw();
}

void TimerController::Redraw() {
  if (!questionCountPlay) {
    if (timer != nullptr) timer->SetText(PlayRules::ClockText(totalTime + totalDelay));
    return;
  }
  float remaining = Remaining();
  engine::Text* text = QcText != nullptr ? QcText : timer;
  if (text != nullptr) text->SetText(PlayRules::ClockText(remaining));
  // The flag limits the warning to once per play, although Redraw runs on every tick.
  if (!isTickTockPlayed && remaining < 5) {
    isTickTockPlayed = true;
    // Loud on purpose: it is the last warning before the count-down ends.
    if (clockTickTock != nullptr) {
      clockTickTock->volume = 1;
      clockTickTock->Play();
    } else if (AudioController::IsMusicOn()) {
      engine::GetAudioDevice().PlayEffect(tickTockClip, 1);
    }
    if (onAnimation) onAnimation("Time_Red_Hint");
  }
  // With 60 seconds to answer, 40 elapsed and 5 of penalty, 15 remain and the bar stands at 0.25.
  // An answering time of zero gives an empty bar and ends the play at the first tick.
  float fill = answeringTime > 0 ? std::clamp(remaining / answeringTime, 0.f, 1.f) : 0.f;
  if (bar != nullptr) bar->fillAmount = fill;
  // SetTimerOff clears isTimerOn, so onTimeUp runs once and finds the clock stopped. A penalty
  // added after the stop redraws the text without ending the play again.
  if (fill <= 0 && isTimerOn) {
    SetTimerOff();
    if (bar != nullptr) bar->node()->SetActive(false);
    if (clockBackdrop != nullptr && world() != nullptr) world()->tweens().Fade(clockBackdrop->node(), 0, 1);
    if (onTimeUp) onTimeUp();
  }
}

void RegisterTimerController() {
  engine::ComponentRegistry::Global().Register<TimerController>("TimerController");
}

}  // namespace Zekora::Controllers
