#pragma once
// Drives the engine headless the way a player would, for whole-screen tests:
//
//   engine::TestDriver d;
//   d.StartScene("welcome");
//   d.Tap("Canvas/btn_guest");
//   d.Advance(0.5);
//   EXPECT_EQ(d.TextOf("Canvas/txt_error"), "...");
//
// Time moves only when the test says so, in fixed steps. Taps and drags go
// through the real input path (hit-testing included): a node that is hidden
// or covered by something else is not tapped, and the call says why.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/backend.h"

namespace engine {

class TestDriver {
 public:
  explicit TestDriver(Vec2 designSize = {1080, 1920}, double step = 1.0 / 60.0);
  // Drives a world that runs elsewhere (a running program): `frame` runs one frame of it
  // and returns how many seconds of game time that frame took, or a negative number once
  // the program has stopped.
  TestDriver(World& world, RenderBackend& backend, std::function<double()> frame);
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  World& world() { return *world_; }
  RenderBackend& backend() { return *backend_; }
  double step() const { return step_; }
  // Game time that has passed under this driver.
  double elapsed() const { return elapsed_; }
  // The running program ended (its window closed or it quit); frames no longer run.
  bool stopped() const { return stopped_; }

  // Loads the scene and runs one frame so every Start has run.
  bool StartScene(std::string_view name);
  // Runs frames of `step` until `seconds` have passed (at least one frame).
  void Advance(double seconds);
  void Frame();

  Node* Find(std::string_view path) const { return world_->Find(path); }

  // Press and release at the node's centre, one frame apart.
  bool Tap(std::string_view path);
  // Presses at the node's centre, moves by `delta` (design units, y up) over
  // `seconds`, and lifts.
  bool Drag(std::string_view path, Vec2 delta, double seconds = 0.25);
  bool Swipe(std::string_view path, SwipeDirection direction, float distance = 400);
  // Taps the field to focus it, then types; each character passes the field's rules.
  bool Type(std::string_view path, std::string_view utf8);
  // The same for a node in hand (a path may name an earlier sibling of the same name).
  bool Tap(Node* node);
  bool Type(Node* node, std::string_view utf8);
  void PressBack();

  // What the first component on the node that shows text shows ("" when none).
  std::string TextOf(std::string_view path) const;
  static std::string TextOf(const Node* node);
  // Active in the tree, not faded out by its groups, and with some size on screen.
  bool IsVisible(std::string_view path);
  // The node's centre on the screen: design units, origin top-left, y down.
  Vec2 ScreenPosition(std::string_view path) const;
  Vec2 WorldPosition(std::string_view path) const;

  // Writes the last frame as PNG (needs the media library's off-screen painter);
  // false with the reason in lastError().
  bool Screenshot(const std::string& pngPath);

  // Why the last Tap/Drag/Type/Screenshot returned false.
  const std::string& lastError() const { return lastError_; }

 private:
  bool Reachable(std::string_view path, Node*& node, Vec2& screen);
  bool Reachable(Node* node, std::string_view path, Vec2& screen);
  std::unique_ptr<HeadlessBackend> ownBackend_;
  std::unique_ptr<World> ownWorld_;
  RenderBackend* backend_;
  World* world_;
  std::function<double()> frame_;
  double step_;
  double elapsed_ = 0;
  bool stopped_ = false;
  std::string lastError_;
};

}  // namespace engine
