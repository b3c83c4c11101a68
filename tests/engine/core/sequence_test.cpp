/*
 * Checks the coroutine sequences that a World runs. Each test starts one, advances the world by
 * hand with fixed steps and reads from a shared list, counter or flag how far it got. The cases
 * cover the kinds of wait and the ways to end: running out, losing the owner, throwing, and being
 * stopped by id. An object living in the coroutine frame shows when that frame is freed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

Sequence Steps(std::vector<std::string>* out) {
  out->push_back("begin");
  co_await Wait(0.25);
  out->push_back("after 0.25 s");
  co_await NextFrame();
  out->push_back("next frame");
  co_await EndOfFrame();
  out->push_back("end of frame");
}

TEST(Sequence, WaitsSecondsFramesAndEndOfFrame) {
  World world;
  std::vector<std::string> out;
  Node* owner = world.CreateNode("owner");
  SequenceId id = world.StartSequence(owner, Steps(&out));
  EXPECT_NE(id, 0u);
  EXPECT_EQ(out, (std::vector<std::string>{"begin"})) << "runs at once up to its first wait";
  // Four steps of 0.05 make 0.2 s, so the wait still holds; the fifth reaches 0.25 s.
  for (int i = 0; i < 4; ++i) world.Step(0.05f);
  EXPECT_EQ(out.size(), 1u) << "0.2 s is not yet 0.25 s";
  world.Step(0.05f);
  EXPECT_EQ(out.back(), "after 0.25 s");
  world.Step(0.05f);
  // The next frame's step, then the same frame's end.
  EXPECT_EQ(out, (std::vector<std::string>{"begin", "after 0.25 s", "next frame", "end of frame"}));
  EXPECT_FALSE(world.sequences().IsRunning(id));
}

TEST(Sequence, WaitUntilChecksOncePerFrameFromTheNext) {
  World world;
  int checks = 0;
  bool ready = false, done = false;
  // The captures live in the lambda object and not in the coroutine frame, so seq must stay in
  // scope for as long as the sequence runs.
  auto seq = [&]() -> Sequence {
    co_await WaitUntil([&] {
      ++checks;
      return ready;
    });
    done = true;
  };
  world.StartSequence(nullptr, seq());
  // Starting runs the body up to the wait, but the condition is not tried until the first Step.
  EXPECT_EQ(checks, 0);
  world.Step(0.1f);
  world.Step(0.1f);
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(done);
  ready = true;
  world.Step(0.1f);
  EXPECT_TRUE(done);
}

// Counts how many steps it ran and writes to `out` when torn down, so a test
// sees both "no further step" and "frame freed".
struct Probe {
  int steps = 0;
  int callbacks = 0;
  bool freed = false;
};
// Sits in the coroutine frame as a local, so its destructor runs both when the body finishes and
// when the frame is destroyed during a wait.
struct FreeMark {
  Probe* p;
  ~FreeMark() { p->freed = true; }
};
// Counts a step before each wait, so starting it already gives 1. It needs ten waits of 0.1 s
// before onDone is called.
Sequence Request(Probe* p, std::function<void()> onDone) {
  FreeMark mark{p};
  for (int i = 0; i < 10; ++i) {
    ++p->steps;
    co_await Wait(0.1);
  }
  onDone();
}

TEST(Sequence, EndsWithItsOwnerWithoutAnotherStepOrCallback) {
  World world;
  Probe p;
  Node* screen = world.CreateNode("screen");
  Node* child = screen->CreateChild("child");
  world.StartSequence(child, Request(&p, [&] { ++p.callbacks; }));
  world.Step(0.1f);
  world.Step(0.1f);
  // One step ran at the start and one after each of the two frames.
  EXPECT_EQ(p.steps, 3);
  // The owner's parent goes mid-frame (from another behaviour's Update).
  struct Destroyer : Behaviour {
    Node* target = nullptr;
    void Update(float) override {
      // The target is cleared afterwards, so Destroy is called once and not again on a dead node.
      if (target) target->Destroy();
      target = nullptr;
    }
  };
  world.CreateNode("d")->AddComponent<Destroyer>();
  world.Step(0.1f);  // Destroyer starts
  EXPECT_EQ(p.steps, 4);
  auto* d = world.Find("d")->GetComponent<Destroyer>();
  d->target = screen;
  world.Step(0.1f);  // the sequence step of this very frame must not run
  EXPECT_EQ(p.steps, 4);
  EXPECT_TRUE(p.freed);
  // Two more seconds, longer than the whole request takes, so a sequence that had survived would
  // have called back by now.
  for (int i = 0; i < 20; ++i) world.Step(0.1f);
  EXPECT_EQ(p.steps, 4);
  EXPECT_EQ(p.callbacks, 0);
}

// Throws only after its first wait, so the error arises inside World::Step and not in
// StartSequence.
Sequence Failing(int* steps) {
  ++*steps;
  co_await NextFrame();
  throw std::runtime_error("bad reply");
}
Sequence Outer(int* steps, bool* afterChild) {
  co_await Failing(steps);
  *afterChild = true;  // never: the child's error ends the outer one too
}

TEST(Sequence, AnErrorIsLoggedAndEndsOnlyThatSequence) {
  World world;
  LogCapture log;
  Node* owner = world.CreateNode("panel");
  int failingSteps = 0, nestedSteps = 0;
  bool afterChild = false;
  std::vector<std::string> healthy;
  SequenceId bad = world.StartSequence(owner, Failing(&failingSteps), "load rankings");
  SequenceId nested = world.StartSequence(owner, Outer(&nestedSteps, &afterChild));
  SequenceId good = world.StartSequence(owner, Steps(&healthy));
  // Both failing sequences resume here and throw, while the healthy one is still inside its 0.25 s
  // wait.
  world.Step(0.1f);
  EXPECT_FALSE(world.sequences().IsRunning(bad));
  EXPECT_FALSE(world.sequences().IsRunning(nested));
  EXPECT_FALSE(afterChild);
  EXPECT_TRUE(world.sequences().IsRunning(good));
  // One error for each started sequence: the nested pair logs once, not once for the child and
  // again for the outer one.
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Contains("sequence 'load rankings' on 'panel' stopped by an error: bad reply"));
  for (int i = 0; i < 5; ++i) world.Step(0.1f);
  EXPECT_EQ(healthy.back(), "end of frame");
  EXPECT_FALSE(owner->destroyed());
}

TEST(Sequence, StopsByIdAndFreesItsFrame) {
  World world;
  Probe p;
  SequenceId id = world.StartSequence(nullptr, Request(&p, [] {}));
  world.StopSequence(id);
  // The frame is freed within StopSequence itself, before any further Step.
  EXPECT_TRUE(p.freed);
  world.Step(1.f);
  EXPECT_EQ(p.steps, 1);
}

}  // namespace
}  // namespace engine
