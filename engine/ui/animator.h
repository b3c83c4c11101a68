#pragma once
// Animation as data: a clip is a set of tracks, each keyframing one property of
// a node below the animator. Animator plays named states; LegacyAnimation plays
// named clips once (or looping) on request.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/tween/easing.h"

namespace engine {

enum class AnimProperty {
  PosX,
  PosY,
  ScaleX,
  ScaleY,
  Scale,
  Rotation,
  Alpha,
  ColorR,
  ColorG,
  ColorB,
  Active,
  Fill,
  Width,
  Height
};
bool ParseAnimProperty(std::string_view name, AnimProperty& out);

struct AnimKey {
  float time = 0;
  float value = 0;
  Ease ease = Ease::Linear;  // curve from this key to the next
};
struct AnimTrack {
  std::string target;  // path below the animating node; "" = the node itself
  AnimProperty property = AnimProperty::PosX;
  std::vector<AnimKey> keys;  // by time; values between keys are interpolated linearly
};
struct AnimClip {
  std::string name;
  float length = 0;  // the last key's time unless given
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

// Reads {"name": {"loop": bool, "length": s, "tracks": [{"target", "property", "keys": [[t, v(, "ease")],
// ...]}]}}.
void LoadClips(const nlohmann::json& j, LoadContext& ctx, std::map<std::string, AnimClip>& out);
// Puts the clip's values at time `t` on the nodes below `root`.
void SampleClip(const AnimClip& clip, Node* root, float t);

class Animator : public Component {
 public:
  Animator() { wantsUpdate_ = true; }
  std::map<std::string, AnimClip> states;
  std::string defaultState;
  float speed = 1;
  Event<const std::string&> onStateFinished;  // a non-looping state reached its end

  // Starts `state` from its beginning; an unknown state is logged and ignored.
  void Play(std::string_view state);
  const std::string& currentState() const { return current_; }
  float stateTime() const { return time_; }
  bool HasState(std::string_view state) const { return states.count(std::string(state)) > 0; }

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Start() override;
  void Update(float dt) override;

 private:
  std::string current_;
  float time_ = 0;
  bool finished_ = false;
};

class LegacyAnimation : public Component {
 public:
  LegacyAnimation() { wantsUpdate_ = true; }
  std::map<std::string, AnimClip> clips;
  std::string defaultClip;  // what Play("") plays; the first clip unless set
  bool playOnStart = false;

  // False (and logged) when there is no such clip.
  bool Play(std::string_view clip = {});
  void Stop();
  bool isPlaying() const { return !playing_.empty(); }
  bool IsPlaying(std::string_view clip) const { return playing_ == clip; }

  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Start() override;
  void Update(float dt) override;

 private:
  std::string playing_;
  float time_ = 0;
};

// Plays a one-shot effect or music when asked (and on start when playOnAwake).
class AudioSource : public Component {
 public:
  std::string clip;
  float volume = 1;
  bool loop = false;
  bool music = false;
  bool playOnAwake = false;
  void Play();
  void Load(const nlohmann::json& j, LoadContext& ctx) override;
  void Start() override {
    if (playOnAwake) Play();
  }
};

}  // namespace engine
