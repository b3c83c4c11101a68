/*
 * Plays keyframed clips on node trees, and sounds. LoadClips checks the JSON and builds clips with
 * sorted keys; SampleClip then reads each track at one time and writes the result to its node,
 * with no memory of earlier samples. Animator and LegacyAnimation both keep a clip name and a
 * running time: Play resets the time and shows the first frame, Update advances it, and ClipTime
 * wraps or clamps it to the clip. An empty name means nothing is playing. AudioSource stands apart
 * and just forwards to the audio device.
 */
#include "engine/ui/animator.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/platform/audio.h"

namespace engine {
namespace {

// Needs keys sorted by time. Outside the keyed range the nearest end value holds; inside, keys (0,
// 10) and (2, 20) with a linear ease give 12.5 at t = 0.5.
float SampleKeys(const std::vector<AnimKey>& keys, float t) {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t. The two returns above guarantee that it is neither the first
  // key nor the end, so stepping back one is valid. With two keys at the same time, the later one
  // becomes the left side, which gives a sudden jump in value.
  auto it =
      std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; });
  const AnimKey& b = *it;
  const AnimKey& a = *(it - 1);
  float span = b.time - a.time;
  return span <= 0 ? b.value : Lerp(a.value, b.value, Evaluate(a.ease, (t - a.time) / span));
}

// Alpha goes to the node's canvas group when it has one, else to every component
// with a colour; a colour channel changes one channel of each coloured component.
void WriteAlpha(Node* n, float a) {
  float v[4] = {a, 0, 0, 0};
  for (auto& c : n->components()) {
    SubtreeEffect e;
    // The write doubles as the test: a component that reports a subtree effect but takes no alpha
    // is passed over.
    if (c->GetSubtreeEffect(e) && c->WriteChannel(AnimChannel::Alpha, v)) return;
  }
  for (auto& c : n->components()) c->WriteChannel(AnimChannel::Alpha, v);
}

void SetColourChannel(Node* n, int channel, float value) {
  for (auto& c : n->components()) {
    float v[4];
    // The whole colour is read first so that the other channels keep their values; otherwise
    // colorR, colorG and colorB tracks on one node would undo each other.
    if (!c->ReadChannel(AnimChannel::Colour, v)) continue;
    v[channel] = value;
    c->WriteChannel(AnimChannel::Colour, v);
  }
}

void Apply(Node* n, AnimProperty p, float v) {
  RectTransform& r = n->rect;
  switch (p) {
    case AnimProperty::PosX:
      r.anchoredPosition.x = v;
      break;
    case AnimProperty::PosY:
      r.anchoredPosition.y = v;
      break;
    case AnimProperty::ScaleX:
      r.scale.x = v;
      break;
    case AnimProperty::ScaleY:
      r.scale.y = v;
      break;
    case AnimProperty::Scale:
      r.scale = {v, v};
      break;
    case AnimProperty::Rotation:
      r.rotation = v;
      break;
    case AnimProperty::Alpha:
      WriteAlpha(n, v);
      break;
    case AnimProperty::ColorR:
      SetColourChannel(n, 0, v);
      break;
    case AnimProperty::ColorG:
      SetColourChannel(n, 1, v);
      break;
    case AnimProperty::ColorB:
      SetColourChannel(n, 2, v);
      break;
    case AnimProperty::Active:
      // A switch made from an interpolated number: keys 0 at 0 s and 1 at 1 s with a linear ease
      // turn the node on at 0.5 s.
      n->SetActive(v >= 0.5f);
      break;
    case AnimProperty::Fill: {
      float f[4] = {v, 0, 0, 0};
      for (auto& c : n->components()) c->WriteChannel(AnimChannel::Fill, f);
      break;
    }
    case AnimProperty::Width:
      // The other dimension is read back from the node, so width and height tracks can run side by
      // side.
      n->SetSize({v, n->Size().y});
      break;
    case AnimProperty::Height:
      n->SetSize({n->Size().x, v});
      break;
  }
}

// Time inside the clip after `elapsed` seconds of playing.
float ClipTime(const AnimClip& clip, float elapsed) {
  // Without this a looping clip of length 0 would reach fmod with a zero divisor, which gives NaN.
  if (clip.length <= 0) return 0;
  // With length 2, 5 seconds of playing give 1; exactly 2 gives 0, so a loop shows its first frame
  // there and not its last.
  if (clip.loop) return std::fmod(elapsed, clip.length);
  return std::min(elapsed, clip.length);
}

}  // namespace

bool ParseAnimProperty(std::string_view name, AnimProperty& out) {
  static const struct {
    const char* name;
    AnimProperty p;
  } kNames[] = {{"posX", AnimProperty::PosX},     {"posY", AnimProperty::PosY},
                {"scaleX", AnimProperty::ScaleX}, {"scaleY", AnimProperty::ScaleY},
                {"scale", AnimProperty::Scale},   {"rotation", AnimProperty::Rotation},
                {"alpha", AnimProperty::Alpha},   {"colorR", AnimProperty::ColorR},
                {"colorG", AnimProperty::ColorG}, {"colorB", AnimProperty::ColorB},
                {"active", AnimProperty::Active}, {"fill", AnimProperty::Fill},
                {"width", AnimProperty::Width},   {"height", AnimProperty::Height}};
  // The match is exact, case included, unlike ParseEase. On failure out is left unchanged.
  for (auto& k : kNames)
    if (name == k.name) {
      out = k.p;
      return true;
    }
  return false;
}

// Adds the clips to out: a name already there is replaced and other entries stay. The code after
// each check relies on it having held, for example by dereferencing keys, so Fail and FailAt must
// not return here.
void LoadClips(const nlohmann::json& j, LoadContext& ctx, std::map<std::string, AnimClip>& out) {
  if (!j.is_object()) ctx.Fail("expected an object of named clips");
  for (auto& [name, cj] : j.items()) {
    if (!cj.is_object()) ctx.FailAt(name, "expected a clip object");
    AnimClip clip;
    clip.name = name;
    clip.loop = ctx.Bool(cj, "loop", false);
    auto tracks = cj.find("tracks");
    if (tracks != cj.end()) {
      if (!tracks->is_array()) ctx.FailAt(name + "/tracks", "expected an array");
      for (size_t i = 0; i < tracks->size(); ++i) {
        const auto& tj = (*tracks)[i];
        // Builds the place named in errors, such as "open/tracks/0" for the first track of a clip
        // called "open".
        std::string where = name + "/tracks/" + std::to_string(i);
        if (!tj.is_object()) ctx.FailAt(where, "expected a track object");
        AnimTrack track;
        track.target = ctx.String(tj, "target", "");
        std::string prop = ctx.String(tj, "property", "");
        if (!ParseAnimProperty(prop, track.property))
          ctx.FailAt(where + "/property", "unknown property \"" + prop + "\"");
        auto keys = tj.find("keys");
        if (keys == tj.end() || !keys->is_array() || keys->empty())
          ctx.FailAt(where + "/keys", "expected [[time, value], ...]");
        for (auto& k : *keys) {
          if (!k.is_array() || k.size() < 2 || k.size() > 3 || !k[0].is_number() || !k[1].is_number())
            ctx.FailAt(where + "/keys", "expected [[time, value], ...] or [time, value, \"ease\"]");
          AnimKey key{k[0].get<float>(), k[1].get<float>()};
          // ParseEase writes straight into the key; a key with two elements keeps the linear
          // default.
          if (k.size() == 3 && (!k[2].is_string() || !ParseEase(k[2].get<std::string>(), key.ease)))
            ctx.FailAt(where + "/keys", "unknown ease " + k[2].dump());
          track.keys.push_back(key);
        }
        // Data may list keys in any order, but SampleKeys needs them by time. The stable sort
        // keeps keys of equal time in file order, which decides the direction of a jump.
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
        // The longest track sets the length: tracks ending at 0.5 and 1.2 give 1.2. This relies on
        // the sort above and on keys not being empty.
        clip.length = std::max(clip.length, track.keys.back().time);
        clip.tracks.push_back(std::move(track));
      }
    }
    // A given length wins even when it is shorter than the keys; playback then stops or wraps
    // before the later ones.
    clip.length = ctx.Float(cj, "length", clip.length);
    if (clip.length < 0) ctx.FailAt(name + "/length", "must not be negative");
    out[name] = std::move(clip);
  }
}

void SampleClip(const AnimClip& clip, Node* root, float t) {
  if (!root) return;
  for (auto& track : clip.tracks) {
    // The path is resolved at each sample, so nodes may come and go during playback; a track
    // without its node is skipped. Tracks apply in order, so the last one to write a property
    // wins.
    Node* n = track.target.empty() ? root : root->Find(track.target);
    if (!n) continue;
    Apply(n, track.property, SampleKeys(track.keys, t));
  }
}

// ---- Animator

void Animator::Play(std::string_view state) {
  auto it = states.find(std::string(state));
  if (it == states.end()) {
    LogWarning("animator on '" + (node() ? node()->Path() : std::string("?")) + "' has no state \"" +
               std::string(state) + "\"");
    return;
  }
  current_ = it->first;
  time_ = 0;
  finished_ = false;
  // Shows the first frame at once instead of waiting for the next Update. Playing the current
  // state again restarts it.
  SampleClip(it->second, node(), 0);
}

void Animator::Load(const nlohmann::json& j, LoadContext& ctx) {
  if (auto it = j.find("states"); it != j.end()) {
    // Lengthens the path while clips are read so that errors point below "states", then puts it
    // back for the fields that follow.
    std::string saved = ctx.jsonPath;
    ctx.jsonPath += "/states";
    LoadClips(*it, ctx, states);
    ctx.jsonPath = saved;
  }
  defaultState = ctx.String(j, "defaultState", defaultState);
  // Checked after the states are loaded, since it looks among them.
  if (!defaultState.empty() && !HasState(defaultState))
    ctx.FailAt("defaultState", "no state \"" + defaultState + "\"");
  speed = ctx.Float(j, "speed", speed);
}

void Animator::Start() {
  // A state played before Start is kept; the default fills in just when there is none.
  if (current_.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Update(float dt) {
  if (current_.empty()) return;
  auto it = states.find(current_);
  // The states map is public, so the current state may have been removed since Play.
  if (it == states.end()) return;
  const AnimClip& clip = it->second;
  if (finished_) return;
  time_ += dt * speed;
  SampleClip(clip, node(), ClipTime(clip, time_));
  // Comes after sampling, so the end frame is already on the nodes when listeners run. At speed 2
  // a clip of length 1 ends after 0.5 s.
  if (!clip.loop && time_ >= clip.length) {
    finished_ = true;
    // A listener may call Play, which changes current_, so the event gets its own copy of the
    // name. finished_ is set beforehand so that such a Play can clear it again.
    std::string name = current_;
    onStateFinished.Invoke(name);
  }
}

// ---- Legacy animation

bool LegacyAnimation::Play(std::string_view clip) {
  std::string name(clip.empty() ? defaultClip : clip);
  // The map is ordered by name, so "first" means alphabetically: with clips "open" and "close"
  // this picks "close".
  if (name.empty() && !clips.empty()) name = clips.begin()->first;
  auto it = clips.find(name);
  if (it == clips.end()) {
    LogWarning("animation on '" + (node() ? node()->Path() : std::string("?")) + "' has no clip \"" + name +
               "\"");
    return false;
  }
  playing_ = name;
  time_ = 0;
  SampleClip(it->second, node(), 0);
  return true;
}

void LegacyAnimation::Stop() {
  // Nodes keep the values of the last sample; nothing returns them to their state before the clip.
  playing_.clear();
}

void LegacyAnimation::Load(const nlohmann::json& j, LoadContext& ctx) {
  if (auto it = j.find("clips"); it != j.end()) {
    std::string saved = ctx.jsonPath;
    ctx.jsonPath += "/clips";
    LoadClips(*it, ctx, clips);
    ctx.jsonPath = saved;
  }
  defaultClip = ctx.String(j, "clip", defaultClip);
  if (!defaultClip.empty() && !clips.count(defaultClip))
    ctx.FailAt("clip", "no clip \"" + defaultClip + "\"");
  playOnStart = ctx.Bool(j, "playOnStart", playOnStart);
}

void LegacyAnimation::Start() {
  // Leaves a clip alone that was started before Start ran.
  if (playOnStart && playing_.empty()) Play();
}

void LegacyAnimation::Update(float dt) {
  if (playing_.empty()) return;
  auto it = clips.find(playing_);
  if (it == clips.end()) {
    playing_.clear();
    return;
  }
  time_ += dt;
  SampleClip(it->second, node(), ClipTime(it->second, time_));
  // A clip that has ended clears its name, so isPlaying turns false and later updates stop
  // touching the nodes.
  if (!it->second.loop && time_ >= it->second.length) playing_.clear();
}

// ---- Audio source

void AudioSource::Play() {
  // Lets a source without a clip be started, by playOnAwake too, with no effect.
  if (clip.empty()) return;
  if (music)
    GetAudioDevice().PlayMusic(clip, loop);
  else
    GetAudioDevice().PlayEffect(clip, volume);
}

void AudioSource::Load(const nlohmann::json& j, LoadContext& ctx) {
  clip = ctx.ResourcePath(j, "clip");
  // Out-of-range volumes are clamped, so 1.5 becomes 1.
  volume = std::clamp(ctx.Float(j, "volume", volume), 0.f, 1.f);
  loop = ctx.Bool(j, "loop", loop);
  music = ctx.Bool(j, "music", music);
  playOnAwake = ctx.Bool(j, "playOnAwake", playOnAwake);
}

}  // namespace engine
