#pragma once
// Listener lists that may be changed from inside a listener.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  int Add(Fn fn) {
    listeners_.emplace_back(next_, std::move(fn));
    return next_++;
  }
  void Remove(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
  }
  void RemoveAll() { listeners_.clear(); }
  // Replaces every listener with `fn`.
  int Set(Fn fn) {
    RemoveAll();
    return Add(std::move(fn));
  }
  size_t count() const { return listeners_.size(); }
  void Invoke(Args... args) const {
    auto copy = listeners_;
    for (auto& [id, fn] : copy)
      if (fn) fn(args...);
  }

 private:
  std::vector<std::pair<int, Fn>> listeners_;
  int next_ = 1;
};

}  // namespace engine
