/*
 * Makes chosen file calls return -1 with errno set, by standing in front of them through the
 * linker's wrap option. Open and rename are matched by path, write and fsync by descriptors
 * remembered from open. One State behind a mutex holds the armed folder, the mode and the
 * counters. A test arms it, runs the code, reads FailuresInjected and disarms.
 */
#include "FailingCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <random>
#include <set>

extern "C" {
// Under --wrap the linker binds the __real_ names to the original functions; calling plain open
// here would come back to the wrapper.
int __real_open(const char* path, int flags, ...);
ssize_t __real_write(int fd, const void* buf, size_t count);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_close(int fd);
}

namespace faults {
namespace {

// Guarded by mu. Under and ShouldFail take no lock themselves, so their callers must hold it.
struct State {
  std::mutex mu;
  std::string folder;  // empty: nothing fails
  bool random = false;
  Call call = Call::Open;
  int error = 0;
  double chance = 0;
  std::mt19937_64 rng;
  std::set<int> fds;  // descriptors opened under the folder
  int injected = 0;
  int suspended = 0;
};

State& S() {
  static State s;
  return s;
}

// The empty folder needs its own test, since an empty prefix would match every path.
bool Under(const State& s, const char* path) {
  return !s.folder.empty() && path != nullptr && std::string(path).rfind(s.folder, 0) == 0;
}

// Whether this call fails now; sets errno when it does.
bool ShouldFail(State& s, Call call) {
  if (s.folder.empty() || s.suspended > 0) return false;
  int error = 0;
  if (s.random) {
    // With chance 0.25 a draw of 0.1 fails the call and 0.6 lets it through; chance 0 never fails.
    if (std::uniform_real_distribution<double>(0, 1)(s.rng) >= s.chance) return false;
    error = std::uniform_int_distribution<int>(0, 1)(s.rng) ? ENOSPC : EIO;
  } else {
    if (call != s.call) return false;
    error = s.error;
  }
  ++s.injected;
  errno = error;
  return true;
}

}  // namespace

const char* CallName(Call call) {
  switch (call) {
    case Call::Open:
      return "open";
    case Call::Write:
      return "write";
    case Call::Fsync:
      return "fsync";
    case Call::Rename:
      return "rename";
  }
  return "?";
}

void FailAlways(const std::string& folder, Call call, int error) {
  State& s = S();
  std::lock_guard lock(s.mu);
  s.folder = folder;
  s.random = false;
  s.call = call;
  s.error = error;
  s.injected = 0;
}

void FailAtRandom(const std::string& folder, double chance, std::uint64_t seed) {
  State& s = S();
  std::lock_guard lock(s.mu);
  s.folder = folder;
  s.random = true;
  s.chance = chance;
  s.rng.seed(seed);
  s.injected = 0;
}

void Disarm() {
  State& s = S();
  std::lock_guard lock(s.mu);
  // Clearing the folder is enough to stop failures. The count stays readable until the next arm.
  s.folder.clear();
}

Suspend::Suspend() {
  std::lock_guard lock(S().mu);
  ++S().suspended;
}

Suspend::~Suspend() {
  std::lock_guard lock(S().mu);
  --S().suspended;
}

int FailuresInjected() {
  State& s = S();
  std::lock_guard lock(s.mu);
  return s.injected;
}

}  // namespace faults

using faults::Call;

extern "C" {

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  auto& s = faults::S();
  std::lock_guard lock(s.mu);
  const bool watched = Under(s, path);
  if (watched && ShouldFail(s, Call::Open)) return -1;
  const int fd = __real_open(path, flags, mode);
  if (fd >= 0) {
    if (watched) {
      s.fds.insert(fd);
    } else {
      s.fds.erase(fd);  // a number reused for a file elsewhere
    }
  }
  return fd;
}

ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  auto& s = faults::S();
  std::unique_lock lock(s.mu);
  // Repeats ShouldFail's conditions because the shortening below must respect them too. A count of
  // 9 becomes 4; a count of 1 is left whole.
  if (s.fds.count(fd) && !s.folder.empty() && s.suspended == 0) {
    if (ShouldFail(s, Call::Write)) return -1;
    // A disk that is nearly full takes part of a write before it refuses the rest.
    if (s.random && count > 1 && std::uniform_int_distribution<int>(0, 3)(s.rng) == 0) count /= 2;
  }
  // Released before the real write, so a slow disk does not hold up other threads' calls.
  lock.unlock();
  return __real_write(fd, buf, count);
}

int __wrap_fsync(int fd) {
  auto& s = faults::S();
  {
    std::lock_guard lock(s.mu);
    if (s.fds.count(fd) && ShouldFail(s, Call::Fsync)) return -1;
  }
  return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
  auto& s = faults::S();
  {
    std::lock_guard lock(s.mu);
    if ((Under(s, from) || Under(s, to)) && ShouldFail(s, Call::Rename)) return -1;
  }
  return __real_rename(from, to);
}

int __wrap_close(int fd) {
  {
    auto& s = faults::S();
    std::lock_guard lock(s.mu);
    // Forgotten before the real close: afterwards the system may give the number to another open,
    // whose entry would then be erased.
    s.fds.erase(fd);
  }
  return __real_close(fd);
}

}  // extern "C"
