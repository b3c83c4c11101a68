/*
 * Plays the part of an ad network inside the game, with timed waits in place of real loading.
 * Prepare marks a placement as loaded after a delay, Show uses up that mark and puts up a video
 * card whose count-down lowers remaining_, and Close reads remaining_ to decide on the reward.
 * Only one video can be up at a time, held in video_, and the outcomes reach the game through the
 * onLoaded, onError and onClosed callbacks.
 */
#include "client/platform/ads/LocalAdService.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/sequence/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace Zekora::Platform {

namespace {

// Runs fn once after the wait. fn is taken by value, so the coroutine keeps its own copy after the
// caller has returned.
engine::Sequence After(float seconds, std::function<void()> fn) {
  co_await engine::Wait(seconds);
  fn();
}

void SetText(engine::Node* n, const std::string& text) {
  if (n == nullptr) return;
  if (auto* t = n->GetComponent<engine::Text>()) t->SetText(text);
}

}  // namespace

void LocalAdService::Prepare(const std::string& placement) {
  engine::Node* owner = &world_.persistentRoot();
  world_.StartSequence(owner,
                       After(loadSeconds,
                             [this, placement] {
                               // Read when the wait ends, not when Prepare is called, so switching
                               // the flag in between still decides the result.
                               if (failLoading) {
                                 if (onError) onError(placement, "no ad to show");
                                 return;
                               }
                               loaded_[placement] = true;
                               if (onLoaded) onLoaded(placement);
                             }),
                       "load ad " + placement);
}

bool LocalAdService::IsLoaded(const std::string& placement) const {
  // Uses find because the method is const and operator[] would insert an entry; an unknown
  // placement counts as not loaded.
  auto it = loaded_.find(placement);
  return it != loaded_.end() && it->second;
}

void LocalAdService::Show(const std::string& placement) {
  // Returns without a callback when nothing is loaded or a video is already up.
  if (!IsLoaded(placement) || video_) return;
  loaded_[placement] = false;  // a video is shown once
  engine::Node* v = world_.Instantiate(kVideoPrefab, &world_.persistentRoot());
  if (v == nullptr) {
    if (onError) onError(placement, "the video could not be shown");
    return;
  }
  video_ = v;
  remaining_ = videoSeconds;
  // Rounded up, so 4.2 seconds left reads as 5 and the display does not reach 0 while time
  // remains.
  SetText(v->FindDescendant("countdown"), std::to_string(static_cast<int>(std::ceil(remaining_))));
  if (engine::Node* close = v->FindDescendant("btn_close"))
    if (auto* b = close->GetComponent<engine::Button>())
      b->SetListener([this, placement] { Close(placement); });
  // The count-down runs on the video itself and ends with it.
  auto tick = [](LocalAdService* self, engine::Node* video) -> engine::Sequence {
    // The service and the node come in as parameters, not captures: parameters are copied into the
    // coroutine, while the lambda object itself is gone once Show returns.
    while (self->remaining_ > 0) {
      const double before = video->world()->time();
      co_await engine::NextFrame();
      // Subtracts the world time that passed during the frame and stops at 0, which is the value
      // Close tests for.
      self->remaining_ =
          std::max(0.f, self->remaining_ - static_cast<float>(video->world()->time() - before));
      SetText(video->FindDescendant("countdown"),
              self->remaining_ > 0 ? std::to_string(static_cast<int>(std::ceil(self->remaining_))) : "✓");
    }
    SetText(video->FindDescendant("hint"), "جایزه‌ات آماده‌ست! ببند و بگیرش.");
  };
  world_.StartSequence(v, tick(this, v), "ad count-down");
}

void LocalAdService::Close(const std::string& placement) {
  engine::Node* v = video_.Get();
  // With no video up there is nothing to close, so a repeated call cannot report a second reward.
  if (v == nullptr) return;
  const bool rewarded = remaining_ <= 0;
  v->Destroy();
  // Cleared before onClosed runs, so a handler that calls Show is not turned away because of the
  // video just closed.
  video_ = engine::NodeRef();
  if (onClosed) onClosed(placement, rewarded);
}

std::shared_ptr<NativeAd> LocalAdService::LoadNative(const std::string& placement) {
  auto ad = std::make_shared<NativeAd>();
  ad->placement = placement;
  ad->headline = "نوروان؛ هر روز یک چالش تازه";
  ad->description = "با دوستات مسابقه بده و هوشت رو محک بزن.";
  ad->icon = "Matches/ad_icon";
  ad->image = "Matches/ad_image";
  // The wait holds only a weak reference: if the caller drops the ad before loading ends, it is
  // freed and nothing is called. onLoaded is looked up after the wait, so the caller can set it on
  // the returned ad.
  std::weak_ptr<NativeAd> weak = ad;
  world_.StartSequence(&world_.persistentRoot(),
                       After(loadSeconds,
                             [weak] {
                               if (auto a = weak.lock()) {
                                 a->loaded = true;
                                 if (a->onLoaded) a->onLoaded();
                               }
                             }),
                       "load native ad " + placement);
  return ad;
}

}  // namespace Zekora::Platform
