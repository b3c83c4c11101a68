#pragma once
// Makes the file calls of the code under test fail on demand. The test binary is linked with
// --wrap for open, write, fsync and rename, so every call the store makes lands here first;
// only calls on paths under the armed folder (and on descriptors opened there) can fail, so
// the test's own output and the rest of the program are never touched.
#include <cstdint>
#include <string>

namespace faults {

enum class Call { Open, Write, Fsync, Rename };

const char* CallName(Call call);

// Every call of `call` under `folder` fails with `error` until Disarm.
void FailAlways(const std::string& folder, Call call, int error);
// Each of the four calls under `folder` fails with probability `chance`, with ENOSPC or EIO;
// a write that is allowed may still come back short. Seeded, so a run can be repeated.
void FailAtRandom(const std::string& folder, double chance, std::uint64_t seed);
void Disarm();

// While alive, every call works (the test reads back what the store wrote).
class Suspend {
 public:
  Suspend();
  ~Suspend();
  Suspend(const Suspend&) = delete;
  Suspend& operator=(const Suspend&) = delete;
};

// Calls failed since the last arm.
int FailuresInjected();

}  // namespace faults
