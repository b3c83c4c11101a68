// A small blocking pool of database connections shared by the request threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace norvane::server {

// open_ counts connections that are idle, leased or being made, and never exceeds max_. A lease
// refers back to its pool, so the pool must outlive it.
template <class Conn>
class ConnectionPool {
 public:
  ConnectionPool(int max_size, std::function<std::unique_ptr<Conn>()> make)
      : max_(max_size < 1 ? 1 : max_size), make_(std::move(make)) {}

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Conn> c) : pool_(pool), conn_(std::move(c)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    // After discard() this hands back null, which give_back takes as a closed connection.
    ~Lease() { pool_.give_back(std::move(conn_)); }
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }
    // A connection that broke is dropped instead of returned.
    void discard() { conn_.reset(); }

   private:
    ConnectionPool& pool_;
    std::unique_ptr<Conn> conn_;
  };

  Lease take() {
    std::unique_lock lock(mu_);
    for (;;) {
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(c));
      }
      if (open_ < max_) {
        // The slot is claimed before unlocking: a slow connect then holds up no other thread, and
        // the limit still counts it.
        ++open_;
        lock.unlock();
        try {
          return Lease(*this, make_());
        } catch (...) {
          std::lock_guard relock(mu_);
          // Without this, each failed connect would shrink the pool for good.
          --open_;
          cv_.notify_one();
          throw;
        }
      }
      cv_.wait(lock);
    }
  }

 private:
  void give_back(std::unique_ptr<Conn> c) {
    std::lock_guard lock(mu_);
    if (c) {
      idle_.push_back(std::move(c));
    } else {
      --open_;
    }
    // A waiter can use either outcome, the idle connection or the freed slot.
    cv_.notify_one();
  }

  int max_;
  std::function<std::unique_ptr<Conn>()> make_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Conn>> idle_;
  int open_ = 0;
};

}  // namespace norvane::server
