/*
 * Runs password hashing and checking behind a counting semaphore, so at most the chosen number run
 * at once and further callers block until a slot frees.
 */
#include "server/app/password_pool.hpp"

#include <algorithm>
#include <thread>

namespace norvane::server {

namespace {

int pick_workers(int asked) {
  // 1024 is the semaphore's declared maximum, so a larger request is cut to it.
  if (asked > 0) return std::min(asked, 1024);
  // hardware_concurrency may return 0, which the clamp lifts to 1.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, 8);
}

}  // namespace

PasswordPool::PasswordPool(int workers, HashStrength strength)
    : workers_(pick_workers(workers)), strength_(strength), slots_(pick_workers(workers)) {}

std::string PasswordPool::hash(std::string_view password) {
  slots_.acquire();
  // Gives the slot back on every way out, including when hash_password throws.
  struct Release {
    std::counting_semaphore<1024>& s;
    ~Release() { s.release(); }
  } release{slots_};
  return hash_password(password, strength_);
}

bool PasswordPool::verify(std::string_view password, const std::string& stored_hash) {
  slots_.acquire();
  struct Release {
    std::counting_semaphore<1024>& s;
    ~Release() { s.release(); }
  } release{slots_};
  return verify_password(password, stored_hash);
}

}  // namespace norvane::server
