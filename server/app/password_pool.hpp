// Password hashing and checking on a bounded number of threads at once: each
// argon2id run takes tens of MiB, so parallel log-ins wait here instead of
// exhausting memory. Never call these inside a database transaction.
#pragma once

#include <semaphore>
#include <string>
#include <string_view>

#include "server/app/crypto.hpp"

namespace norvane::server {

class PasswordPool {
 public:
  // workers <= 0 picks the machine's cores, at most 8.
  PasswordPool(int workers, HashStrength strength);
  std::string hash(std::string_view password);
  bool verify(std::string_view password, const std::string& stored_hash);
  int workers() const { return workers_; }

 private:
  int workers_;
  HashStrength strength_;
  std::counting_semaphore<1024> slots_;
};

}  // namespace norvane::server
