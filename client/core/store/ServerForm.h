#pragma once
// The small form requests the store and the analytics helper send (extra-data flags, server
// analytics counters). They go through one sender, installed at start-up by whoever owns the
// request runner, so this code needs no HTTP and tests can answer them by hand.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/models/Generic.h"

namespace engine {
class Node;
}

namespace Zekora::Store {

struct FormRequest {
  std::string path;    // relative to the server's base address
  std::string method;  // "POST", "PUT", "GET"
  bool needToken = true;
  std::vector<std::pair<std::string, std::string>> fields;
};

struct FormReply {
  bool ok = false;
  long long code = 0;
  std::string error;
};

// Sends `request` as a request owned by `owner` and calls `done` once with the outcome; `done`
// is never called when the owner went away first.
using FormSender =
    std::function<void(engine::Node* owner, FormRequest request, std::function<void(FormReply)> done)>;

// The sender in use; empty until one is installed.
FormSender& CurrentFormSender();
void SetFormSender(FormSender sender);

// Sends the form requests through the request runner `Runner<IQModel>` (the game's
// WebServiceController), owned by the given screen object. Call once at start-up:
//   Zekora::Store::UseRequestRunner<Zekora::Controllers::WebServiceController>();
template <template <class> class Runner>
void UseRequestRunner() {
  SetFormSender([](engine::Node* owner, FormRequest request, std::function<void(FormReply)> done) {
    Runner<Models::IQModel> runner;
    for (auto& [key, value] : request.fields) runner.data.AddField(key, value);
    runner.Request(
        owner, request.path, request.method, request.needToken,
        [done](long long code, Models::IQModel) {
          done(FormReply{true, code, ""});
        },
        [done](long long code, std::string error, std::optional<Models::IQModel>) {
          done(FormReply{false, code, std::move(error)});
        });
  });
}

}  // namespace Zekora::Store
