/*
 * Runs coroutines step by step from two calls per frame, Tick and EndOfFrame. An awaiter records
 * in the promise what the coroutine waits for; Advance tests that record and resumes the coroutine
 * when it is met. Stopping only marks an entry, and Sweep destroys marked entries once no step is
 * under way, which depth_ tracks.
 */
#include "engine/sequence/sequence.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

bool Sequence::ChildAwaiter::await_suspend(Handle parent) {
  auto& pp = parent.promise();
  // Set before the first resume, because the child's own awaiters read the time and frame through
  // it.
  child.promise().scheduler = pp.scheduler;
  child.resume();
  if (child.done()) return false;  // finished without waiting: carry on at once
  // The parent now waits on the child, and Advance goes down through this handle. The handle does
  // not own the child's frame.
  pp.wait = WaitKind::Child;
  pp.child = child;
  return true;
}

void WaitSecondsAwaiter::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.wait = WaitKind::Seconds;
  p.until = (p.scheduler ? p.scheduler->now() : 0) + seconds;
  // The starting frame is kept so that even a wait of 0 seconds lasts until a later frame.
  p.frame = p.scheduler ? p.scheduler->frame() : 0;
}

void WaitUntilAwaiter::await_suspend(Sequence::Handle h) {
  auto& p = h.promise();
  p.wait = WaitKind::Until;
  p.predicate = std::move(predicate);
  p.frame = p.scheduler ? p.scheduler->frame() : 0;
}

void WaitFrameAwaiter::await_suspend(Sequence::Handle h) const {
  auto& p = h.promise();
  p.wait = kind;
  p.frame = p.scheduler ? p.scheduler->frame() : 0;
}

SequenceScheduler::~SequenceScheduler() {
  for (auto& e : entries_)
    if (e->handle) e->handle.destroy();
}

SequenceId SequenceScheduler::Start(uint64_t ownerId, Sequence seq, std::string label) {
  if (!seq.valid()) return 0;
  auto e = std::make_unique<Entry>();
  e->id = nextId_++;
  e->owner = ownerId;
  // Ownership of the coroutine frame passes to the entry here, and Sweep or the destructor
  // destroys it.
  e->handle = seq.Release();
  e->label = std::move(label);
  e->handle.promise().scheduler = this;
  // The entry lives on the heap, so this reference survives entries_ growing when the sequence
  // starts others during resume.
  Entry& ref = *e;
  entries_.push_back(std::move(e));
  ++depth_;
  try {
    ref.handle.resume();
    if (ref.handle.done()) Finish(ref);
  } catch (...) {
    // resume() never throws (errors land in the promise); keep the scheduler sound anyway.
    ref.stopped = true;
  }
  --depth_;
  // Both values are read before Sweep, which may free the entry.
  SequenceId id = ref.id;
  bool alive = !ref.stopped;
  if (depth_ == 0) Sweep();
  return alive ? id : 0;
}

void SequenceScheduler::Stop(SequenceId id) {
  for (auto& e : entries_)
    if (e->id == id) e->stopped = true;
  // A sequence may stop itself or another from inside a step; destroying a running frame would be
  // invalid, so the sweep is then left to the outermost call.
  if (depth_ == 0) Sweep();
}

void SequenceScheduler::StopOwnedBy(const std::unordered_set<uint64_t>& ownerIds) {
  for (auto& e : entries_)
    if (e->owner != 0 && ownerIds.count(e->owner)) e->stopped = true;
  if (depth_ == 0) Sweep();
}

void SequenceScheduler::StopAll() {
  for (auto& e : entries_) e->stopped = true;
  if (depth_ == 0) Sweep();
}

bool SequenceScheduler::IsRunning(SequenceId id) const {
  for (auto& e : entries_)
    if (e->id == id) return !e->stopped;
  return false;
}

size_t SequenceScheduler::runningCount() const {
  size_t n = 0;
  for (auto& e : entries_) n += !e->stopped;
  return n;
}

bool SequenceScheduler::Advance(Sequence::Handle h, Phase phase) {
  auto& p = h.promise();
  if (p.wait == WaitKind::Child) {
    // Steps the innermost child first. When it finishes, control falls through and the parent
    // resumes in the same phase, without losing a frame.
    if (!Advance(p.child, phase)) return false;
  } else {
    bool ready = false;
    switch (p.wait) {
      case WaitKind::Seconds:
        // A small tolerance so 5 steps of 0.05 s count as 0.25 s.
        ready = phase == Phase::Frame && frame_ > p.frame && now_ >= p.until - 1e-6;
        break;
      case WaitKind::NextFrame:
        ready = phase == Phase::Frame && frame_ > p.frame;
        break;
      case WaitKind::Until:
        ready = phase == Phase::Frame && frame_ > p.frame && p.predicate && p.predicate();
        break;
      case WaitKind::EndOfFrame:
        ready = phase == Phase::EndOfFrame;
        break;
      case WaitKind::None:
        ready = phase == Phase::Frame;
        break;
      case WaitKind::Child:
        break;
    }
    if (!ready) return false;
  }
  // Cleared before resuming, since the body may record its next wait during resume() and clearing
  // later would wipe it.
  p.wait = WaitKind::None;
  p.predicate = nullptr;
  p.child = {};
  h.resume();
  return h.done();
}

void SequenceScheduler::RunEntry(Entry& e, Phase phase) {
  if (e.stopped) return;
  try {
    if (Advance(e.handle, phase)) Finish(e);
  } catch (...) {
    // Thrown by a wait condition, outside the coroutine body.
    e.handle.promise().error = std::current_exception();
    Finish(e);
  }
}

// Marks the entry first, so it counts as ended even while its error is being logged. Nested errors
// arrive here through the parent's promise unless a parent caught them.
void SequenceScheduler::Finish(Entry& e) {
  e.stopped = true;
  auto err = e.handle.promise().error;
  if (!err) return;
  std::string what = "unknown error";
  try {
    std::rethrow_exception(err);
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
  }
  std::string who = e.label.empty() ? "sequence" : "sequence '" + e.label + "'";
  if (describeOwner && e.owner) who += " on " + describeOwner(e.owner);
  LogError(who + " stopped by an error: " + what);
}

void SequenceScheduler::Tick(double now, int64_t frame) {
  now_ = now;
  frame_ = frame;
  ++depth_;
  size_t n = entries_.size();  // sequences started during this step wait for the next frame
  // Indexing stays valid because entries_ can only grow while depth_ is above zero.
  for (size_t i = 0; i < n; ++i) RunEntry(*entries_[i], Phase::Frame);
  --depth_;
  if (depth_ == 0) Sweep();
}

void SequenceScheduler::EndOfFrame() {
  ++depth_;
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) RunEntry(*entries_[i], Phase::EndOfFrame);
  --depth_;
  if (depth_ == 0) Sweep();
}

void SequenceScheduler::Sweep() {
  // Destroying a frame runs its locals' destructors, which may stop other
  // sequences; take the dead entries out first.
  std::vector<std::unique_ptr<Entry>> dead;
  auto it = std::partition(entries_.begin(), entries_.end(), [](auto& e) { return !e->stopped; });
  for (auto d = it; d != entries_.end(); ++d) dead.push_back(std::move(*d));
  entries_.erase(it, entries_.end());
  // Keeps a Stop call from a destructor from sweeping again inside this one; such entries stay
  // marked and are skipped until the next sweep.
  ++depth_;
  for (auto& d : dead)
    if (d->handle) d->handle.destroy();
  --depth_;
}

}  // namespace engine
