#pragma once
// Timed sequences: C++20 coroutines that wait between their steps.
//
//   engine::Sequence Blink(engine::Node* n) {
//     co_await engine::Wait(0.25f);
//     n->SetActive(false);
//     co_await engine::WaitUntil([&] { return ready; });
//     co_await engine::NextFrame();
//     co_await OtherSequence();          // runs a nested sequence to its end
//   }
//   world.StartSequence(node, Blink(node));
//
// A sequence runs at once up to its first wait. It belongs to the node it was
// started on: when that node is destroyed the sequence ends there, without
// running another step. An exception escaping a sequence is logged and ends
// that sequence only.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace engine {

class SequenceScheduler;

enum class WaitKind : uint8_t { None, Seconds, Until, NextFrame, EndOfFrame, Child };

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    SequenceScheduler* scheduler = nullptr;
    WaitKind wait = WaitKind::None;
    double until = 0;
    int64_t frame = 0;
    std::function<bool()> predicate;
    Handle child;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }
  Handle handle() const { return h_; }
  Handle Release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

  // co_await on a sequence runs it as a nested step list; its error travels up.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    bool await_suspend(Handle parent);
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  ChildAwaiter operator co_await() const& noexcept { return {h_}; }

 private:
  Handle h_;
};

// The awaitables. They only work inside a Sequence.
struct WaitSecondsAwaiter {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntilAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h);
  void await_resume() const noexcept {}
};
struct WaitFrameAwaiter {
  WaitKind kind;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes at the first frame at least `seconds` later (never in the same frame).
inline WaitSecondsAwaiter Wait(double seconds) {
  return {seconds};
}
// Checks the condition once per frame, from the next frame on.
//
// GCC 12 destroys a lambda that captures by value twice when it is written
// inside the co_await (`co_await WaitUntil([s] { ... })` frees `s` twice), so
// such a condition is refused here: capture by reference (the sequence's own
// locals live as long as the wait) or name the lambda first and pass the name.
template <class F>
WaitUntilAwaiter WaitUntil(F&& predicate) {
  static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                "WaitUntil: capture by reference, or name a by-value lambda before co_await");
  return {std::function<bool()>(std::forward<F>(predicate))};
}
inline WaitFrameAwaiter NextFrame() {
  return {WaitKind::NextFrame};
}
// Resumes after this frame's drawing.
inline WaitFrameAwaiter EndOfFrame() {
  return {WaitKind::EndOfFrame};
}

using SequenceId = uint64_t;

class SequenceScheduler {
 public:
  SequenceScheduler() = default;
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Starts `seq` owned by `ownerId` (0: no owner); runs it to its first wait.
  // `label` names it in the log. Returns 0 when it already finished.
  SequenceId Start(uint64_t ownerId, Sequence seq, std::string label = {});
  void Stop(SequenceId id);
  void StopOwnedBy(const std::unordered_set<uint64_t>& ownerIds);
  void StopAll();
  bool IsRunning(SequenceId id) const;
  size_t runningCount() const;

  // The frame's sequence step and its end-of-frame step.
  void Tick(double now, int64_t frame);
  void EndOfFrame();

  double now() const { return now_; }
  int64_t frame() const { return frame_; }
  // How a failing sequence is named in the log (the world adds the node path).
  std::function<std::string(uint64_t ownerId)> describeOwner;

 private:
  struct Entry {
    SequenceId id = 0;
    uint64_t owner = 0;
    Sequence::Handle handle;
    std::string label;
    bool stopped = false;
  };
  enum class Phase { Frame, EndOfFrame };
  bool Advance(Sequence::Handle h, Phase phase);  // true when h has finished
  void RunEntry(Entry& e, Phase phase);
  void Finish(Entry& e);
  void Sweep();

  std::vector<std::unique_ptr<Entry>> entries_;
  SequenceId nextId_ = 1;
  double now_ = 0;
  int64_t frame_ = 0;
  int depth_ = 0;  // > 0 while stepping: removal waits for the sweep
};

}  // namespace engine
