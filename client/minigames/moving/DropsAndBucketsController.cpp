/*
 * Runs one question of falling drops at a time, from building its buckets to judging its drops.
 * RenderMiniGame decodes the question, makes the buckets and calls AddDrop, which then keeps
 * itself going through a timed sequence until the drops run out. Nodes are tied to the question
 * data by number: a drop or bucket is named after its index, and IndexOf reads it back. Contacts
 * from the bucket and floor colliders meet in VerifyAnswer, while SteerTo and DropSteer change
 * only a drop's sideways position.
 */
#include "client/minigames/moving/DropsAndBucketsController.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "client/core/serial/Json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/body2d.h"
#include "engine/tween/tween.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace Zekora::Controllers {

using engine::Vec2;

// The margin is shared by both sides: an area 1080 wide leaves w = 960, so r = 0 gives -480, r =
// 0.5 gives 0 and r = 0.75 gives 240.
float DropsAndBucketsController::DropStartX(float areaWidth, float r) {
  float w = areaWidth - kEdgeMargin;
  return -w / 2 + r * w;
}

// The whole name must be a number: "7" gives 7, while "7a", "-2", an empty name and a value too
// big for int all give -1.
int DropsAndBucketsController::IndexOf(const engine::Node* n) {
  if (n == nullptr) return -1;
  const std::string& s = n->name();
  int value = -1;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size() || value < 0) return -1;
  return value;
}

void DropsAndBucketsController::Bind(engine::Binder& b) {
  b("obgBuckets", obgBuckets);
  b("obgDrops", obgDrops);
}

void DropsAndBucketsController::Load(const nlohmann::json& j, engine::LoadContext& ctx) {
  MultiItems::Load(j, ctx);
  dropPrfb = ctx.String(j, "dropPrfb", dropPrfb);
  bucketPrfb = ctx.String(j, "bucketPrfb", bucketPrfb);
  steerTime = ctx.Float(j, "steerTime", steerTime);
}

// Destroyed children can still be in the list under the same number, so they are passed over.
engine::Node* DropsAndBucketsController::Bucket(int index) const {
  if (obgBuckets == nullptr) return nullptr;
  for (size_t i = 0; i < obgBuckets->childCount(); ++i) {
    engine::Node* b = obgBuckets->Child(i);
    if (!b->destroyed() && IndexOf(b) == index) return b;
  }
  return nullptr;
}

engine::Node* DropsAndBucketsController::Drop(int index) const {
  if (obgDrops == nullptr) return nullptr;
  for (size_t i = 0; i < obgDrops->childCount(); ++i) {
    engine::Node* d = obgDrops->Child(i);
    if (!d->destroyed() && IndexOf(d) == index) return d;
  }
  return nullptr;
}

engine::Node* DropsAndBucketsController::LowestFallingDrop() const {
  engine::Node* best = nullptr;
  if (obgDrops == nullptr) return best;
  for (size_t i = 0; i < obgDrops->childCount(); ++i) {
    engine::Node* d = obgDrops->Child(i);
    int index = IndexOf(d);
    // A judged drop stays active while it melts away, so answeredDrops has to rule it out as well
    // as activeSelf.
    if (d->destroyed() || !d->activeSelf() || index < 0 || answeredDrops.count(index) != 0) continue;
    if (best == nullptr || d->WorldPosition().y < best->WorldPosition().y) best = d;
  }
  return best;
}

void DropsAndBucketsController::RenderMiniGame() {
  // A drop still due from the last question would fall into this one.
  if (dropTimer_ != 0) world()->StopSequence(dropTimer_);
  dropTimer_ = 0;
  question.reset();
  answeredDrops.clear();
  deletableObjects.clear();
  currentDrop = 0;
  size_t qi = static_cast<size_t>(CurrentQuestionIndex());
  if (qi >= questions.size() || obgBuckets == nullptr || obgDrops == nullptr) return;
  Models::DropsAndBucketsModel model;
  std::string error;
  if (!Serial::Decode(questions[qi].data, model, error)) {
    engine::LogError("drops question " + std::to_string(qi) + " unreadable: " + error);
    return;
  }
  question = model;
  for (size_t a = 0; a < model.allBuckets.size(); ++a) {
    engine::Node* bucket = world()->Instantiate(bucketPrfb, obgBuckets);
    if (bucket == nullptr) return;
    // VerifyAnswer compares this name with the expected index, so it must be the position in
    // allBuckets, not the number on the label.
    bucket->SetName(std::to_string(a));
    bucket->SetActive(true);
    if (auto* label =
            bucket->Child(0) != nullptr ? bucket->Child(0)->GetComponentInChildren<engine::Text>() : nullptr)
      label->SetText(std::to_string(model.allBuckets[a]));
    if (auto* button = bucket->GetComponent<engine::Button>())
      button->SetListener([this, a] { SteerTo(static_cast<int>(a)); });
    deletableObjects.push_back(bucket);
  }
  AddDrop();
}

engine::Sequence DropsAndBucketsController::NextDropAfter(float seconds) {
  co_await engine::Wait(seconds);
  // Cleared before AddDrop, which stores the id of the next timer here; clearing it afterwards
  // would lose that id and RenderMiniGame could not stop the timer.
  dropTimer_ = 0;
  AddDrop();
}

// Makes drop number currentDrop and books the next one. With three drops and a time of 2 they
// start at 0, 2 and 4 seconds; the timer at 6 finds currentDrop at 3 and the chain ends.
void DropsAndBucketsController::AddDrop() {
  if (!question || currentDrop >= static_cast<int>(question->drops.size())) return;
  engine::Node* drop = world()->Instantiate(dropPrfb, obgDrops);
  if (drop == nullptr) return;
  deletableObjects.push_back(drop);
  drop->SetName(std::to_string(currentDrop));
  drop->SetActive(true);
  if (auto* label =
          drop->Child(0) != nullptr ? drop->Child(0)->GetComponentInChildren<engine::Text>() : nullptr)
    label->SetText(question->drops[static_cast<size_t>(currentDrop)]);
  float width = obgDrops->Size().x;
  float r = std::uniform_real_distribution<float>(0.f, 1.f)(random);
  // Rounding to float can make the distribution return its upper bound, which lies outside the
  // range DropStartX takes.
  if (r >= 1.f) r = 0;
  drop->rect.anchoredPosition.x = DropStartX(width, r);
  // The same span DropStartX uses, so a drag cannot take a drop further out than it could have
  // started.
  if (auto* steer = drop->GetComponent<DropSteer>()) steer->limit = (width - kEdgeMargin) / 2;
  if (auto* body = drop->GetComponent<engine::Body2D>()) body->SetGravityScale(question->gravity);
  currentDrop += 1;
  dropTimer_ = world()->StartSequence(node(), NextDropAfter(question->time), "next drop");
}

void DropsAndBucketsController::VerifyAnswer(engine::Node* bucket, engine::Node* drop) {
  if (!isEnabled || !question || drop == nullptr) return;
  int i = IndexOf(drop);
  if (i < 0 || i >= static_cast<int>(question->buckets.size())) return;
  int chosen = bucket != nullptr ? IndexOf(bucket) : -1;
  int expected = question->buckets[static_cast<size_t>(i)];
  // The insert fails for a drop already judged, so only its first contact counts, even if it
  // touches two buckets.
  if (!answeredDrops.insert(i).second) return;
  std::vector<engine::Node*> trueObjs, falseObjs;
  // With bucket 1 expected and bucket 0 hit, trueObjs holds bucket 1 and falseObjs bucket 0; on
  // the floor falseObjs stays empty. A right answer passes both lists empty.
  if (chosen != expected) {
    if (engine::Node* right = Bucket(expected)) trueObjs.push_back(right);
    if (bucket != nullptr) falseObjs.push_back(bucket);
  }
  Vec2 at = drop->WorldPosition();
  RemoveDrop(drop);
  SubmitQuestionAnswer(chosen == expected, trueObjs, falseObjs, at, deletableObjects, std::nullopt);
}

void DropsAndBucketsController::RemoveDrop(engine::Node* drop) {
  // It stops where it was judged and melts away there.
  if (auto* body = drop->GetComponent<engine::Body2D>()) {
    // Taking away gravity alone would let the drop coast on at the speed it had.
    body->SetGravityScale(0);
    body->SetVelocity({0, 0});
  }
  if (auto* steer = drop->GetComponent<DropSteer>()) steer->steerable = false;
  // Ends a steering move still under way. It has to come before the tween below, which belongs to
  // the same drop and would be cancelled with it.
  world()->tweens().Cancel(drop);
  if (auto* animator = drop->GetComponent<engine::Animator>()) animator->Play("hide");
  // Serves as a half-second timer: nothing happens per step, and the drop is switched off at the
  // end.
  world()->tweens().Value(drop, 0, 1, 0.5f, {}).OnComplete([drop] { drop->SetActive(false); });
}

void DropsAndBucketsController::SteerTo(int index) {
  engine::Node* bucket = Bucket(index);
  engine::Node* drop = LowestFallingDrop();
  if (bucket == nullptr || drop == nullptr) return;
  auto* steer = drop->GetComponent<DropSteer>();
  if (steer != nullptr && !steer->steerable) return;
  float from = drop->WorldPosition().x, to = bucket->WorldPosition().x;
  // A second tap replaces the first move, so two tweens never pull the drop towards different
  // buckets.
  world()->tweens().Cancel(drop);
  world()
      ->tweens()
      .Value(drop, 0, 1, steerTime,
             [drop, from, to](float k) {
               // Height is read afresh at each step so the fall goes on; only x is blended, from
               // 100 to 300 giving 200 at k = 0.5.
               Vec2 p = drop->WorldPosition();
               drop->SetWorldPosition({from + (to - from) * k, p.y});
             })
      .SetEase(engine::Ease::OutCubic);
}

namespace {
// Only the game's own drops count, not anything else that falls through.
bool IsDrop(const engine::TriggerContact& c, const DropsAndBucketsController* game) {
  return game != nullptr && c.other != nullptr && c.other->parent() == game->obgDrops;
}
}  // namespace

// Must sit on the bucket node itself, whose name VerifyAnswer reads as the index. The grandparent
// is looked up because buckets are children of the row under the game.
void BucketCollider::Start() {
  if (controller == nullptr && node()->parent() != nullptr && node()->parent()->parent() != nullptr)
    controller = node()->parent()->parent()->GetComponent<DropsAndBucketsController>();
  if (auto* area = node()->GetComponent<engine::Trigger2D>())
    area->onEnter = [this](const engine::TriggerContact& c) {
      if (IsDrop(c, controller)) controller->VerifyAnswer(node(), c.other);
    };
}

void FloorCollider::Start() {
  if (controller == nullptr) controller = node()->GetComponentInParent<DropsAndBucketsController>();
  if (auto* area = node()->GetComponent<engine::Trigger2D>())
    area->onEnter = [this](const engine::TriggerContact& c) {
      if (IsDrop(c, controller)) controller->VerifyAnswer(nullptr, c.other);
    };
}

void DropSteer::OnDrag(engine::PointerEvent& e) {
  if (!steerable) return;
  float x = node()->rect.anchoredPosition.x + e.delta.x;
  if (limit > 0) x = std::clamp(x, -limit, limit);
  // Read before x is written, so p.y is the height to restore.
  Vec2 p = node()->WorldPosition();
  node()->rect.anchoredPosition.x = x;
  // Keep the height the fall has reached; only the side changes.
  node()->SetWorldPosition({node()->WorldPosition().x, p.y});
}

}  // namespace Zekora::Controllers
