#pragma once
// A value with change listeners; carries the connection state of the home screen
// ("notStarted", "initialized", "disconnected", "connected").
//
//   Observable<std::string> status = std::string("notStarted");
//   status.OnChanged.push_back([](auto& holder, const auto& old, const auto& now) { ... });
//   status.Value("connected");
#include <cstddef>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zekora::Models {

template <class T>
class Observable {
 public:
  using Listener = std::function<void(Observable& holder, const T& oldValue, const T& newValue)>;

  T value{};
  std::vector<Listener> OnChanged;

  Observable() = default;
  // A plain value turns into a holder of it.
  Observable(T initial) : value(std::move(initial)) {}  // NOLINT(google-explicit-constructor)

  const T& Value() const { return value; }
  // Stores the value, then tells every listener, also when it did not change.
  void Value(T newValue) {
    T old = std::exchange(value, std::move(newValue));
    // A listener may add listeners; those hear from the next change on.
    const std::size_t count = OnChanged.size();
    for (std::size_t i = 0; i < count && i < OnChanged.size(); ++i) {
      Listener listener = OnChanged[i];
      if (listener) listener(*this, old, value);
    }
  }

  explicit operator T() const { return value; }

  std::string ToString() const {
    if constexpr (std::is_convertible_v<T, std::string>) {
      return std::string(value);
    } else {
      std::ostringstream s;
      s << value;
      return s.str();
    }
  }

  friend bool operator==(const Observable& a, const Observable& b) { return a.value == b.value; }
  friend std::ostream& operator<<(std::ostream& os, const Observable& o) { return os << o.value; }
};

}  // namespace Zekora::Models

template <class T>
struct std::hash<Zekora::Models::Observable<T>> {
  std::size_t operator()(const Zekora::Models::Observable<T>& o) const noexcept {
    return std::hash<T>{}(o.value);
  }
};
