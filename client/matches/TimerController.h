#pragma once
// The play clock. It reads a wall clock, so its time does not depend on the frame rate; a
// pause moves the start forward by the paused span. Counts up (time plays) or down from the
// answering time (count plays), with the penalties added on top.
#include <functional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Text;
class Image;
class Node;
class AudioSource;
class Animator;
}  // namespace engine

namespace Zekora::Controllers {

class TimerController : public engine::Behaviour {
 public:
  using Clock = std::function<double()>;  // seconds
  static Clock SteadyClock();

  engine::Text* timer = nullptr;   // elapsed-time text
  engine::Text* QcText = nullptr;  // remaining-time text (may be the same text)
  engine::Image* bar = nullptr;    // remaining-time bar
  engine::Node* freezTime = nullptr;
  engine::AudioSource* clockTickTock = nullptr;
  engine::Image* clockBackdrop = nullptr;  // darkened behind a count-down
  std::string tickTockClip = "Sounds/countdown";

  Clock now = SteadyClock();
  bool questionCountPlay = false;                // read from the play settings when the clock starts
  std::function<void()> onTimeUp;                // a count-down reached zero
  std::function<void(const char*)> onAnimation;  // "Time_Red_Hint", "Add_Dilay"

  double startTime = 0, pauseTime = 0;
  float totalTime = 0, totalDelay = 0, answeringTime = 0;
  bool isTimerOn = false, isTickTockPlayed = false, isGameFinish = false;

  void SetTimerOn(float answeringSeconds);
  void SetTimerOff();
  void PauseTime();
  void ResumeTime();
  void AddDelay(float delay);
  float GetTotalTime();
  float GetTotalDelay() const { return totalDelay; }
  float Remaining() const { return answeringTime - totalTime - totalDelay; }

  // Reads the clock and redraws; runs every frame while on.
  void Tick();

  void Bind(engine::Binder& b) override;
  void Update(float dt) override;

 private:
  void Redraw();
};

void RegisterTimerController();

}  // namespace Zekora::Controllers
