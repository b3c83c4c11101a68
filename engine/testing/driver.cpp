/*
 * Plays input into a World one frame at a time and reads back what its nodes show. Frame() is the
 * single clock: it steps the driver's own world by step_ or, when frame_ is set, runs the outside
 * program through it, and adds the time to elapsed_. Gestures find a node, test its centre with
 * Reachable, then queue pointer events with a Frame() after each one. A failed gesture leaves its
 * reason in lastError_.
 */
#include "engine/testing/driver.h"

#include <cmath>

#include "engine/core/component.h"
#include "engine/render/traverse.h"

namespace engine {
namespace {
// "path" in quotes, built by appending (GCC 12 misreports literal + string at -O3).
std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out += s;
  out += '"';
  return out;
}
}  // namespace

// The raw pointers are taken from objects already built, because ownBackend_ and ownWorld_ are
// declared before backend_ and world_.
TestDriver::TestDriver(Vec2 designSize, double step)
    : ownBackend_(std::make_unique<HeadlessBackend>()),
      ownWorld_(std::make_unique<World>(designSize)),
      backend_(ownBackend_.get()),
      world_(ownWorld_.get()),
      step_(step) {
  world_->SetBackend(backend_);
}

// Borrows both objects, so they must outlive the driver. Here step_ only turns a gesture's seconds
// into a number of frames; game time comes from `frame`.
TestDriver::TestDriver(World& world, RenderBackend& backend, std::function<double()> frame)
    : backend_(&backend), world_(&world), frame_(std::move(frame)), step_(1.0 / 60.0) {}

TestDriver::~TestDriver() {
  // The world goes while the backend it was given is still alive. For a borrowed world this does
  // nothing.
  ownWorld_.reset();
}

void TestDriver::Frame() {
  if (frame_) {
    if (stopped_) return;
    double dt = frame_();
    // A negative value is the end signal, not a time: elapsed_ keeps its value and later calls
    // return without running the callback.
    if (dt < 0)
      stopped_ = true;
    else
      elapsed_ += dt;
    return;
  }
  world_->Step(static_cast<float>(step_));
  elapsed_ += step_;
}

bool TestDriver::StartScene(std::string_view name) {
  if (!world_->LoadScene(name)) return false;
  Frame();
  return true;
}

void TestDriver::Advance(double seconds) {
  if (frame_) {
    // The frames of a running program are as long as they take.
    const double end = elapsed_ + seconds - 1e-9;
    // The slack of 1e-9 in `end` absorbs rounding in the summed frame times, which could otherwise
    // cost one frame too many.
    do Frame();
    while (elapsed_ < end && !stopped_);
    return;
  }
  // Rounds to whole steps: with a step of 1/60, 0.5 s gives 30 frames and 0.02 s gives 1.
  int frames = std::max(1, static_cast<int>(std::lround(seconds / step_)));
  for (int i = 0; i < frames; ++i) Frame();
}

Vec2 TestDriver::WorldPosition(std::string_view path) const {
  Node* n = Find(path);
  if (!n) return {};
  return n->LocalToWorld(n->LocalRect().Center());
}

Vec2 TestDriver::ScreenPosition(std::string_view path) const {
  Vec2 w = WorldPosition(path);
  return {w.x, world_->designSize().y - w.y};
}

bool TestDriver::Reachable(std::string_view path, Node*& node, Vec2& screen) {
  lastError_.clear();
  node = Find(path);
  if (!node) {
    lastError_ = "no node at ";
    lastError_ += Quoted(path);
    return false;
  }
  return Reachable(node, path, screen);
}

// `screen` is written only on success, and `node` must not be null.
bool TestDriver::Reachable(Node* node, std::string_view path, Vec2& screen) {
  lastError_.clear();
  if (node->destroyed()) {
    lastError_ = Quoted(path);
    lastError_ += " is destroyed";
    return false;
  }
  if (!node->activeInHierarchy()) {
    lastError_ = Quoted(path);
    lastError_ += " is not active";
    return false;
  }
  Vec2 world = node->LocalToWorld(node->LocalRect().Center());
  Node* hit = world_->input().HitTest(world);
  // A hit on a relative counts too: a label inside a button, or a parent that takes input for its
  // child.
  bool ours = hit && (hit == node || node->IsAncestorOf(hit) || hit->IsAncestorOf(node));
  if (!ours) {
    lastError_ = Quoted(path);
    lastError_ += " is covered by ";
    lastError_ += hit ? Quoted(hit->Path()) : std::string("nothing that takes input");
    return false;
  }
  screen = {world.x, world_->designSize().y - world.y};
  return true;
}

bool TestDriver::Tap(std::string_view path) {
  Node* n = Find(path);
  if (!n) {
    lastError_ = "no node at ";
    lastError_ += Quoted(path);
    return false;
  }
  return Tap(n);
}

bool TestDriver::Tap(Node* n) {
  Vec2 at;
  // The point is fixed here and `n` is not used again, so the release is queued even if the first
  // frame destroys the node.
  if (!Reachable(n, n->Path(), at)) return false;
  world_->input().queue().PointerDown(at);
  Frame();
  world_->input().queue().PointerUp(at);
  Frame();
  return true;
}

bool TestDriver::Drag(std::string_view path, Vec2 delta, double seconds) {
  Node* n;
  Vec2 at;
  if (!Reachable(path, n, at)) return false;
  auto& q = world_->input().queue();
  q.PointerDown(at);
  Frame();
  int frames = std::max(2, static_cast<int>(std::lround(seconds / step_)));
  // The queue takes screen points with y down, so an upward delta turns negative.
  Vec2 screenDelta{delta.x, -delta.y};
  for (int i = 1; i <= frames; ++i) {
    // Each point is measured from the start, so rounding does not add up and the last move lands
    // on the release point. With 15 frames, i = 3 is a fifth of the way.
    q.PointerMove(at + screenDelta * (static_cast<float>(i) / static_cast<float>(frames)));
    Frame();
  }
  q.PointerUp(at + screenDelta);
  Frame();
  return true;
}

bool TestDriver::Swipe(std::string_view path, SwipeDirection direction, float distance) {
  Vec2 d;
  switch (direction) {
    case SwipeDirection::Left:
      d = {-distance, 0};
      break;
    case SwipeDirection::Right:
      d = {distance, 0};
      break;
    case SwipeDirection::Up:
      d = {0, distance};
      break;
    case SwipeDirection::Down:
      d = {0, -distance};
      break;
    case SwipeDirection::None:
      break;
  }
  // At a step of 1/60 this makes 9 moves.
  return Drag(path, d, 0.15);
}

bool TestDriver::Type(std::string_view path, std::string_view utf8) {
  Node* n = Find(path);
  if (!n) {
    lastError_ = "no node at ";
    lastError_ += Quoted(path);
    return false;
  }
  return Type(n, utf8);
}

bool TestDriver::Type(Node* n, std::string_view utf8) {
  // Tap runs two frames, in which the node may be destroyed, so it is reached only through `ref`
  // afterwards.
  NodeRef ref(n);
  if (!Tap(n)) return false;
  Component* f = world_->input().focused();
  if (!ref || !f || f->node() != ref.Get()) {
    lastError_ = Quoted(ref ? ref.Get()->Path() : std::string("field"));
    lastError_ += " took no keyboard focus";
    return false;
  }
  world_->input().queue().TextInput(std::string(utf8));
  Frame();
  return true;
}

void TestDriver::PressBack() {
  world_->input().queue().BackKey();
  Frame();
}

bool TestDriver::Screenshot(const std::string& pngPath) {
  lastError_.clear();
  return backend_->Screenshot(pngPath, lastError_);
}

std::string TestDriver::TextOf(std::string_view path) const {
  return TextOf(Find(path));
}

// The first component with a non-null text wins, even if that text is empty.
std::string TestDriver::TextOf(const Node* n) {
  if (!n) return {};
  for (auto& c : n->components())
    if (const std::string* t = c->DisplayedText()) return *t;
  return {};
}

bool TestDriver::IsVisible(std::string_view path) {
  Node* n = Find(path);
  if (!n || !n->activeInHierarchy() || n->destroyed()) return false;
  std::vector<VisitItem> items;
  CollectDrawOrder(world_->screen(), items);
  for (auto& it : items) {
    if (it.node != n) continue;
    if (it.alpha <= 0.001f) return false;
    Vec2 s = n->Size();
    const Affine2& m = it.toWorld;  // scales of every parent included
    // The determinant is the area scale, negative when mirrored, hence fabs. A 100 by 40 node at
    // half scale both ways covers 4000 * 0.25 = 1000; a zero scale on one axis gives 0.
    return std::fabs(s.x * s.y * (m.a * m.d - m.b * m.c)) > 0.001f;
  }
  return false;
}

}  // namespace engine
