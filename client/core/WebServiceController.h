#pragma once
// One request to the game server, run as a sequence on the screen object that owns it:
//
//   WebServiceController<Models::LoginModel> ws;
//   ws.data.AddField("identifier", name);
//   ws.Request(node, "/user_management/login/", "POST", false,
//              [](long long code, Models::LoginModel reply) { ... },
//              [](long long code, std::string error, std::optional<Models::IQModel> data) { ... });
//
// Exactly one callback runs, on the main thread, unless the owner is destroyed first or
// Abort() is called: then the request ends silently. A request that got no answer at all
// is sent once more (not against a "localhost" server). The runner may go out of scope
// once Request has been called; the request keeps what it needs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/core/serial/Json.h"
#include "client/core/web/WebService.h"
#include "client/platform/http/UrlEncoding.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/sequence/sequence.h"

namespace Zekora::Controllers {

template <class T>
class WebServiceController {
 public:
  using SuccessCallback = std::function<void(long long code, T result)>;
  using ErrorCallback =
      std::function<void(long long code, std::string error, std::optional<Models::IQModel> data)>;

  // Form fields sent as the body of POST and PUT, in the order added.
  Platform::Form data;

  WebServiceController() : state_(std::make_shared<State>()) {}

  void Request(engine::Node* owner, std::string uri, std::string method, bool needToken,
               SuccessCallback onSuccess, ErrorCallback onError) {
    state_->onSuccess = std::move(onSuccess);
    state_->onError = std::move(onError);
    std::string override = Web::WebService::CurrentServerOverride();
    if (!override.empty() && !Web::WebService::baseUrlFixed) Web::WebService::BASE_URL = override;
    state_->uri = std::move(uri);
    state_->method = std::move(method);
    state_->needToken = needToken;
    state_->body = data.Encode();
    state_->requestKey = Web::WebService::NewRequestKey();
    // The sequence belongs to the owner: the world stops it, without a further step, the
    // moment the owner (or a parent of it) is destroyed.
    if (owner == nullptr || owner->world() == nullptr) {
      engine::LogError("Request without an owner in a world: " + state_->uri);
      return;
    }
    if (owner->destroyed()) return;
    Web::WebService::EnsurePumped(*owner->world());
    owner->world()->StartSequence(owner, Send(state_), "request " + state_->uri);
  }

  // Stops the transfer in flight; neither callback runs afterwards.
  void Abort() {
    state_->aborted = true;
    if (state_->client != nullptr) state_->client->Abort(state_->www);
  }

  // Sends made so far (2 after a resend).
  int numberOfTrying() const { return state_->numberOfTrying; }
  // The transfer in flight, 0 when none.
  Platform::HttpClient::Id www() const {
    return state_->client != nullptr && state_->client->InFlight(state_->www) ? state_->www : 0;
  }

 private:
  struct State {
    SuccessCallback onSuccess;
    ErrorCallback onError;
    std::string uri, method, body;
    std::string requestKey;  // the same on the resend, so the server does the work once
    bool needToken = false;
    bool aborted = false;
    int numberOfTrying = 0;
    Platform::HttpClient::Id www = 0;
    Platform::HttpClient* client = nullptr;  // the client the transfer in flight went through
    std::optional<Platform::HttpResponse> reply;
  };

  // Drops the transfer in flight when the sequence ends, also when it ends early because
  // its owner was destroyed.
  struct TransferGuard {
    std::shared_ptr<State> s;
    ~TransferGuard() {
      if (s->client != nullptr) s->client->Abort(s->www);
    }
  };

  static Platform::HttpRequest Build(const State& s) {
    Platform::HttpRequest request;
    request.url = Web::WebService::BASE_URL + s.uri;
    request.method = s.method;
    if (s.method != "GET") {
      request.body = s.body;
      request.contentType = Platform::kFormContentType;
    }
    if (s.needToken)
      request.headers.emplace_back("Authorization", "Token " + Web::WebService::CurrentToken());
    // A resend after a lost reply must not buy or claim a second time.
    if (!s.requestKey.empty()) request.headers.emplace_back("Idempotency-Key", s.requestKey);
    request.timeoutMs = static_cast<long>(Web::WebService::timeoutSeconds * 1000.0);
    return request;
  }

  // No answer at all gets one more try, unless the server is a local one.
  static bool ShouldResend(const State& s) {
    const Platform::HttpResponse& r = *s.reply;
    return r.networkError && r.status == 0 && s.numberOfTrying <= 1 &&
           Web::WebService::BASE_URL.find("localhost") == std::string::npos;
  }

  // Calls the one callback the answer deserves.
  static void Report(State& s) {
    Platform::HttpResponse& r = *s.reply;
    if (r.networkError || r.httpError) {
      std::optional<Models::IQModel> decoded = Web::WebService::DecodeErrorBody(r.body);
      if (r.status != 0)
        engine::LogWarning(Web::WebService::ServerErrorLog(s.uri, r.status, r.error, r.body));
      if (s.onError) s.onError(r.status, r.error, std::move(decoded));
      return;
    }
    Web::WebService::MarkConnected();
    T result{};
    std::string error;
    if (!Serial::Decode(r.body, result, error)) {
      // An answer we cannot read is reported like an error, so no caller waits forever.
      engine::LogWarning("ServerReplyNotUnderstood:\napi: " + s.uri + "\ncode: " + std::to_string(r.status) +
                         "\nerror: " + error);
      if (s.onError) s.onError(r.status, error, std::nullopt);
      return;
    }
    if (s.onSuccess) s.onSuccess(r.status, std::move(result));
  }

  // The condition is a named local on purpose: a lambda capturing by value written inside
  // the co_await expression is destroyed twice by the compiler we build with.
  static engine::Sequence Send(std::shared_ptr<State> s) {
    TransferGuard guard{s};
    for (;;) {
      s->reply.reset();
      ++s->numberOfTrying;
      s->client = &Web::WebService::Http();
      std::weak_ptr<State> weak = s;
      s->www = s->client->Send(Build(*s), [weak](Platform::HttpResponse r) {
        if (auto state = weak.lock()) state->reply = std::move(r);
      });
      auto arrived = [weak] {
        auto state = weak.lock();
        return state == nullptr || state->reply.has_value() || state->aborted;
      };
      co_await engine::WaitUntil(arrived);
      if (s->aborted) co_return;
      if (!ShouldResend(*s)) break;
    }
    Report(*s);
  }

  std::shared_ptr<State> state_;
};

}  // namespace Zekora::Controllers
