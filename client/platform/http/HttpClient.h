#pragma once
// Non-blocking HTTP on one libcurl multi handle. Nothing here blocks: transfers advance
// when Poll() runs (once per frame from the engine's loop) and their completion
// callbacks run inside Poll(), so on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zekora::Platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", "PUT" or any other verb
  std::string url;
  HttpHeaders headers;
  std::string body;         // sent for every method but GET
  std::string contentType;  // Content-Type of the body, when there is one
  long timeoutMs = 7000;    // whole transfer, connection included
};

struct HttpResponse {
  long status = 0;            // 0 when no answer arrived
  bool networkError = false;  // no answer: refused, unreachable, timed out, cut off
  bool httpError = false;     // an answer with a status of 400 or more
  std::string error;          // transport text, or the status line for an HTTP error
  std::string body;           // body bytes as received
  HttpHeaders headers;        // reply headers of the final answer
};

class HttpClient {
 public:
  using Id = std::uint64_t;
  using Callback = std::function<void(HttpResponse)>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues a transfer; the callback runs once, from a later Poll(), unless aborted first.
  Id Send(HttpRequest request, Callback onDone);
  // Drops a transfer in flight; its callback never runs. Unknown ids are ignored.
  void Abort(Id id);
  bool InFlight(Id id) const;
  std::size_t InFlightCount() const { return transfers_.size(); }

  // Advances every transfer without blocking and runs the callbacks of finished ones.
  void Poll();
  // Waits up to timeoutMs for socket activity (for tools and tests, never in a frame).
  void Wait(int timeoutMs);

  // The client that the game's frame loop polls. One multi handle per process lets
  // libcurl reuse connections across every screen's requests.
  static HttpClient& Shared();

 private:
  struct Transfer;
  void* multi_ = nullptr;  // CURLM*
  Id nextId_ = 1;
  std::unordered_map<Id, std::unique_ptr<Transfer>> transfers_;
  std::vector<Id> dispatching_;  // finished in the current Poll, callback not yet run
};

}  // namespace Zekora::Platform
