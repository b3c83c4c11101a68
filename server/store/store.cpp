#include "server/store/store.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace norvane::server {

std::int64_t Row::i64(std::size_t i) const {
  const auto& c = cols.at(i);
  if (!c) return 0;
  std::int64_t v = 0;
  const char* b = c->data();
  const char* e = b + c->size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec == std::errc{} && p == e) return v;
  // Sums and averages may come back as decimals.
  return static_cast<std::int64_t>(f64(i));
}

double Row::f64(std::size_t i) const {
  const auto& c = cols.at(i);
  if (!c || c->empty()) return 0.0;
  try {
    return std::stod(*c);
  } catch (const std::exception&) {
    throw StoreError("not a number in column " + std::to_string(i));
  }
}

void Store::write_shared(const std::function<void(Tx&)>& fn) {
  // PostgreSQL runs writers side by side, and every statement is a round trip:
  // a shared transaction would only queue them.
  if (dialect() == Dialect::Postgres) {
    transact(true, fn);
    return;
  }
  SharedJob me{&fn, nullptr, false};
  std::unique_lock lock(shared_mu_);
  shared_queue_.push_back(&me);
  // The first caller to find no batch running runs everything queued so far,
  // its own job included; the others wait for it.
  while (!me.done) {
    if (shared_leader_) {
      shared_cv_.wait(lock);
      continue;
    }
    shared_leader_ = true;
    std::vector<SharedJob*> batch;
    batch.swap(shared_queue_);
    lock.unlock();
    run_shared(batch);
    lock.lock();
    for (auto* job : batch) job->done = true;
    shared_leader_ = false;
    shared_cv_.notify_all();
  }
  if (me.error) std::rethrow_exception(me.error);
}

void Store::run_shared(std::vector<SharedJob*>& batch) {
  constexpr std::size_t most = 256;
  for (std::size_t start = 0; start < batch.size(); start += most) {
    const std::size_t end = std::min(batch.size(), start + most);
    try {
      transact(true, [&](Tx& tx) {
        for (std::size_t i = start; i < end; ++i) (*batch[i]->fn)(tx);
      });
    } catch (...) {
      if (end - start == 1) {
        batch[start]->error = std::current_exception();
        continue;
      }
      for (std::size_t i = start; i < end; ++i) {
        try {
          transact(true, [&](Tx& tx) { (*batch[i]->fn)(tx); });
        } catch (...) {
          batch[i]->error = std::current_exception();
        }
      }
    }
  }
}

std::unique_ptr<Store> open_store(const std::string& url, const std::string& data_dir, int pool_size) {
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    return open_postgres(url, pool_size);
  }
  std::string file = url;
  if (file.rfind("sqlite:", 0) == 0) file = file.substr(7);
  if (file.empty()) file = (std::filesystem::path(data_dir) / "norvane.db").string();
  return open_sqlite(file, pool_size);
}

}  // namespace norvane::server
