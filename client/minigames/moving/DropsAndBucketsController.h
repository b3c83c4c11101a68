#pragma once
// Drops and buckets: drops labelled with a sum fall one after another from the cloud; the
// player slides each one sideways (or taps a bucket to send the lowest drop over it) so it
// lands in the bucket whose number is its value. A drop that reaches the floor is wrong.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/core/models/MiniGames.h"
#include "client/minigames/MiniGameController.h"
#include "engine/sequence/sequence.h"

namespace engine {
class Node;
}

namespace Zekora::Controllers {

class DropsAndBucketsController : public MultiItems {
 public:
  // Drops start this far in from each side of the drop area (both sides together).
  static constexpr float kEdgeMargin = 120;
  // Anchored x of a new drop across an area `areaWidth` wide, for r in [0, 1).
  static float DropStartX(float areaWidth, float r);
  // The index a drop or bucket carries as its name; -1 when the name is not one.
  static int IndexOf(const engine::Node* n);

  engine::Node* obgBuckets = nullptr;  // bucket row
  engine::Node* obgDrops = nullptr;    // drops are made here; its width limits where they start
  std::string dropPrfb = "MiniGames/Parts/Drop";
  std::string bucketPrfb = "MiniGames/Parts/Bucket";
  float steerTime = 0.25f;  // a tapped bucket pulls the lowest drop over it in this time
  std::optional<Models::DropsAndBucketsModel> question;
  std::vector<engine::Node*> deletableObjects;
  int currentDrop = 0;
  std::set<int> answeredDrops;

  void OnGameStart() override {}
  void FinishMiniGame() override {}
  void AnimationChangeItem() override {}
  void OnGoingNextItem() override {}
  void RenderMiniGame() override;
  void AddDrop();
  // A drop touched a bucket (null: the floor).
  void VerifyAnswer(engine::Node* bucket, engine::Node* drop);
  // Sends the lowest drop still falling over bucket `index`.
  void SteerTo(int index);
  engine::Node* Bucket(int index) const;
  engine::Node* Drop(int index) const;
  // The drop on its way down that is nearest the buckets; null when none falls.
  engine::Node* LowestFallingDrop() const;

  void Bind(engine::Binder& b) override;
  void Load(const nlohmann::json& j, engine::LoadContext& ctx) override;

 private:
  engine::Sequence NextDropAfter(float seconds);
  void RemoveDrop(engine::Node* drop);
  engine::SequenceId dropTimer_ = 0;
};

// The contact area of one bucket: hands drops that fall into it to the game two levels up.
class BucketCollider : public engine::Behaviour {
 public:
  DropsAndBucketsController* controller = nullptr;
  void Start() override;
};

// The strip under the buckets: a drop that reaches it missed every bucket.
class FloorCollider : public engine::Behaviour {
 public:
  DropsAndBucketsController* controller = nullptr;
  void Start() override;
};

// Lets a finger slide a falling drop sideways; it keeps falling meanwhile.
class DropSteer : public engine::Component {
 public:
  bool steerable = true;
  float limit = 0;  // |anchored x| stays within this (0: no limit)
  bool HandlesDrag() const override { return true; }
  void OnDrag(engine::PointerEvent& e) override;
};

}  // namespace Zekora::Controllers
