#pragma once
// Pointer and key input. Backends and the testing driver push raw events into the
// queue (screen design units, origin top-left, y down); each frame the input step
// turns them into hits, taps, drags and swipes.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/render/traverse.h"

namespace engine {

class Node;
class World;
class Component;

enum class InputEventKind { PointerDown, PointerMove, PointerUp, Back, Text, Backspace, Enter };

struct InputEvent {
  InputEventKind kind;
  Vec2 position;  // screen, y down
  int pointer = 0;
  std::string text;  // Text: UTF-8
};

class InputQueue {
 public:
  void PointerDown(Vec2 screen, int pointer = 0) {
    events.push_back({InputEventKind::PointerDown, screen, pointer, {}});
  }
  void PointerMove(Vec2 screen, int pointer = 0) {
    events.push_back({InputEventKind::PointerMove, screen, pointer, {}});
  }
  void PointerUp(Vec2 screen, int pointer = 0) {
    events.push_back({InputEventKind::PointerUp, screen, pointer, {}});
  }
  void BackKey() { events.push_back({InputEventKind::Back, {}, 0, {}}); }
  void TextInput(std::string utf8) { events.push_back({InputEventKind::Text, {}, 0, std::move(utf8)}); }
  void Backspace() { events.push_back({InputEventKind::Backspace, {}, 0, {}}); }
  void Enter() { events.push_back({InputEventKind::Enter, {}, 0, {}}); }
  std::vector<InputEvent> events;
};

struct PointerEvent {
  int pointer = 0;
  Vec2 position;            // world (y up)
  Vec2 pressPosition;       // where it went down
  Vec2 delta;               // since the last event
  Node* pressed = nullptr;  // the node hit when it went down
  bool dragging = false;
  bool used = false;  // a handler may set it to stop the event going further up
};

enum class SwipeDirection { None, Left, Right, Up, Down };

class InputSystem {
 public:
  explicit InputSystem(World& world) : world_(world) {}
  InputQueue& queue() { return queue_; }

  // Movement past this (design units) turns a press into a drag; no tap then.
  float dragThreshold = 20;
  // A drag at least this long counts as a swipe when the finger lifts.
  float swipeMinDistance = 80;

  // Gestures for game code (drag an object, finger up with tap, swipe).
  Event<Vec2> onFingerDown;                   // world position
  Event<Vec2, Vec2> onFingerMove;             // position, delta
  Event<Vec2, bool> onFingerUp;               // position, was it a tap
  Event<SwipeDirection, Vec2, Vec2> onSwipe;  // direction, start, end
  Event<> onBack;                             // the device back key (Escape)
  bool backPressedThisFrame() const { return backThisFrame_; }

  // The top-most node with a pointer target at a world point (null: none).
  Node* HitTest(Vec2 world);
  bool pointerDown() const { return down_; }
  Vec2 pointerPosition() const { return position_; }

  // The component that takes typed text (an input field); null: none.
  Component* focused() const { return focused_; }
  void SetFocus(Component* c);
  void ComponentGone(Component* c);
  // The node a press went down on, while the pointer is down.
  Node* pressedNode() const;
  bool dragging() const { return dragging_; }

  // The frame's input step.
  void Process();

 private:
  void Down(Vec2 world, int pointer);
  void Move(Vec2 world);
  void Up(Vec2 world);
  void MakeEvent(PointerEvent& e, Vec2 world, Vec2 delta) const;
  bool HandlerAlive(Component* c) const;
  Node* HitTest(Vec2 world, bool* interactable);
  World& world_;
  InputQueue queue_;
  bool down_ = false, dragging_ = false, backThisFrame_ = false;
  Vec2 position_, pressPosition_;
  Node* pressed_ = nullptr;
  uint64_t pressedId_ = 0;
  int pointer_ = 0;
  Component* dragHandler_ = nullptr;
  Component* clickHandler_ = nullptr;
  Component* focused_ = nullptr;
  std::vector<VisitItem> scratch_;
};

}  // namespace engine
