#pragma once
// The remote A/B values: text by key, with the game's built-in defaults when the server
// has not answered (or does not know a key), and a notification when new values arrive.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zekora::Platform {

class RemoteConfigStore {
 public:
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  // The A/B keys the game reads, with the value used when the server gave none.
  static const std::vector<std::pair<std::string, std::string>>& Defaults();

  // The received value, else the built-in default of the key, else empty text.
  std::string Get(const std::string& key) const;
  // The received value, else defaultValue.
  std::string Get(const std::string& key, const std::string& defaultValue) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  // True once values have arrived from the server in this run.
  bool Ready() const { return ready_; }

  // Replaces the received values and notifies every listener.
  void Apply(std::map<std::string, std::string> values);
  // A JSON object of key -> text (numbers and booleans are taken as their text). A reply
  // of any other shape changes nothing, notifies nobody and returns false with the reason.
  bool ApplyJson(std::string_view body, std::string& error);

  ListenerId AddListener(Listener listener);
  void RemoveListener(ListenerId id);

 private:
  std::map<std::string, std::string> values_;
  bool ready_ = false;
  ListenerId nextListener_ = 1;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
};

}  // namespace Zekora::Platform
